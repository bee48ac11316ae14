// The built service as init starts it: it loads the implementation through
// the passthrough loader, registers ITouchscreen/default and serves until
// SIGTERM; when it cannot, it says why and exits for init to restart it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ServiceProcess.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kLibraryName = "vendor.orvane.hardware.touchscreen@1.0-impl.so";
const std::string kRegistered =
        "registered vendor.orvane.hardware.touchscreen@1.0::ITouchscreen/default";
const std::string kNotRegistered = "ITouchscreen/default not registered";
// Generous: under the cross build the service runs in an emulator.
constexpr std::chrono::seconds kStartTimeout(30);

std::string hwDirEntry(const std::string& dir) {
    return "HIDL_PASSTHROUGH_HW_DIR=" + dir;
}

std::string mapsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ServiceTest, LoadsTheLibraryRegistersDefaultAndStopsOnSigterm) {
    ServiceProcess service(commandFor(SERVICE_PATH), {hwDirEntry(IMPL_DIR)}, "/");
    ASSERT_TRUE(service.waitForErr(kRegistered, kStartTimeout))
            << "expected \"" << kRegistered << "\"; the service wrote:\n"
            << service.err();
    EXPECT_THAT(mapsOf(service.pid()), HasSubstr(std::string(IMPL_DIR) + "/" + kLibraryName));

    int status = service.terminate();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
            << "expected an end by SIGTERM, got wait status " << status;
    EXPECT_THAT(service.err(), Not(HasSubstr(kNotRegistered)));
}

struct Unservable {
    const char* what;
    std::string hwDir;
    std::string reason;
};

TEST(ServiceTest, ExitsWithTheReasonWhenItCannotRegister) {
    const std::string missing = std::string(EMPTY_DIR) + "/" + kLibraryName;
    const std::string noFactory = std::string(NO_FACTORY_DIR) + "/" + kLibraryName;
    const std::string nullFactory = std::string(NULL_FACTORY_DIR) + "/" + kLibraryName;
    const std::vector<Unservable> cases = {
            {"no library", EMPTY_DIR, "passthrough: cannot load " + missing + ": "},
            {"no factory", NO_FACTORY_DIR,
             "passthrough: " + noFactory + " has no symbol HIDL_FETCH_ITouchscreen\n"},
            {"null factory", NULL_FACTORY_DIR,
             "passthrough: HIDL_FETCH_ITouchscreen(\"default\") in " + nullFactory +
                     " returned null\n"},
    };
    for (const Unservable& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult run = runProgram(commandFor(SERVICE_PATH), "/", {hwDirEntry(c.hwDir)});
        EXPECT_EQ(run.exitCode, 1) << "expected exit status 1 (-1: no normal exit); stderr:\n"
                                   << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.reason));
        EXPECT_EQ(countOf(run.err, "passthrough: "), 1u) << run.err;
        EXPECT_THAT(run.err, HasSubstr(kNotRegistered));
        EXPECT_THAT(run.err, Not(HasSubstr("registered vendor.")));
    }
}

}  // namespace
