/*
 * Runs the built service as a child process and points clients at it through environment
 * variables. start() makes the socket folder, takes the build's own files or, for another user,
 * copies of them, then launches the service and blocks until its error output shows it registered.
 * Clients find it because both sides name the same hw folder under mDir.
 */
#include "HostService.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "ChildProcess.h"

namespace {

const std::string kRegistered =
        "registered vendor.orvane.hardware.touchscreen@1.0::ITouchscreen/default";
// Generous: under the cross build the service runs in an emulator.
constexpr std::chrono::seconds kStartTimeout(30);

}  // namespace

HostService::HostService(std::string dir, std::optional<uid_t> user)
    : mDir(std::move(dir)), mUser(user) {}

bool HostService::start(std::string* error) {
    const std::string sockets = mDir + "/hw";
    mkdir(sockets.c_str(), 0755);
    std::vector<std::string> command = commandFor(SERVICE_PATH);
    std::string hwDir = IMPL_DIR;
    std::string manifest = MANIFEST_PATH;
    if (mUser) {
        // The service's user must reach its folder and make its socket there.
        chmod(mDir.c_str(), 0755);
        if (chown(sockets.c_str(), *mUser, *mUser) != 0) {
            *error = "cannot hand " + sockets + " to the service's user";
            return false;
        }
        // Held in a member declared before mProcess, so the copy is destroyed after the process
        // object that runs from it.
        mCopy = std::make_unique<ReachableCopy>(SERVICE_PATH, IMPL_PATH);
        // Registration reads the manifest in the service's own process.
        if (mCopy->error().empty()) manifest = mCopy->add(MANIFEST_PATH);
        // Covers both copies: add() is skipped if the first failed.
        if (!mCopy->error().empty()) {
            *error = "cannot copy the service where its user reaches it: " + mCopy->error();
            return false;
        }
        command = mCopy->programCommand();
        hwDir = mCopy->dir();
    }
    mProcess = std::make_unique<ServiceProcess>(
            command,
            std::vector<std::string>{"HIDL_PASSTHROUGH_HW_DIR=" + hwDir,
                                     "HIDL_HWSERVICE_DIR=" + sockets,
                                     "HIDL_VINTF_MANIFEST=" + manifest},
            mDir, mUser);
    // After a timeout mProcess stays set, so process() still gives access to it.
    if (mProcess->waitForErr(kRegistered, kStartTimeout)) return true;
    *error = "the service did not register; it wrote:\n" + mProcess->err();
    return false;
}

std::vector<std::string> HostService::clientEnv() const {
    return {"HIDL_HWSERVICE_DIR=" + mDir + "/hw",
            std::string("HIDL_VINTF_MANIFEST=") + MANIFEST_PATH};
}

// Overwrites both variables for the whole process: with two HostServices, the last call wins.
void HostService::useFromThisProcess() const {
    setenv("HIDL_HWSERVICE_DIR", (mDir + "/hw").c_str(), 1);
    setenv("HIDL_VINTF_MANIFEST", MANIFEST_PATH, 1);
}
