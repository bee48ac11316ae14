// The built service as init starts it: it loads the implementation through
// the passthrough loader, registers ITouchscreen/default and serves until
// SIGTERM; when it cannot, it says why and exits for init to restart it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "ServiceProcess.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The fixture libraries bear this name as well, so a case picks its library by directory alone.
const std::string kLibraryName = "vendor.orvane.hardware.touchscreen@1.0-impl.so";
const std::string kRegistered =
        "registered vendor.orvane.hardware.touchscreen@1.0::ITouchscreen/default";
const std::string kNotRegistered = "ITouchscreen/default not registered";
// Generous: under the cross build the service runs in an emulator.
constexpr std::chrono::seconds kStartTimeout(30);

constexpr char kHwDirVariable[] = "HIDL_PASSTHROUGH_HW_DIR";

std::string hwDirEntry(const std::string& dir) {
    return std::string(kHwDirVariable) + "=" + dir;
}

// Has to be read while the process runs: once it has been reaped its /proc entry is gone, and the
// result is an empty string.
std::string mapsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Moves on by one character after each hit, so overlapping hits count: "aa" in "aaa" is found at 0
// and at 1, which gives 2.
size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// |hwDir| is handed to the service and then looked for in its memory map, so it has to be spelled
// as the kernel shows it: absolute and without symbolic links.
struct Servable {
    const char* what;
    std::string hwDir;
};

TEST(ServiceTest, LoadsTheLibraryRegistersDefaultAndStopsOnSigterm) {
    const std::vector<Servable> cases = {
            {"the library", IMPL_DIR},
            // Only a loader that asks for the instance it registers gets one.
            {"a factory that answers only for \"default\"", DEFAULT_ONLY_DIR},
    };
    for (const Servable& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceProcess service(commandFor(SERVICE_PATH), {hwDirEntry(c.hwDir)}, "/");
        // Before this line appears the library may not be mapped yet, and a SIGTERM could arrive
        // ahead of the registration.
        ASSERT_TRUE(service.waitForErr(kRegistered, kStartTimeout))
                << "expected \"" << kRegistered << "\"; the service wrote:\n"
                << service.err();
        // The log line reads the same for both libraries; the mapped path shows which one was
        // loaded.
        EXPECT_THAT(mapsOf(service.pid()), HasSubstr(c.hwDir + "/" + kLibraryName));

        // The signal itself has to end the process. A service that caught SIGTERM and called
        // exit(0) would give WIFEXITED and fail here.
        int status = service.terminate();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
                << "expected an end by SIGTERM, got wait status " << status;
        EXPECT_THAT(service.err(), Not(HasSubstr(kNotRegistered)));
    }
}

// |env| is added to the environment the child inherits. |reason| is matched as a part of standard
// error: one that ends in a newline fixes the end of the message, while one that ends in ": "
// leaves open the detail that follows.
struct Unservable {
    const char* what;
    std::vector<std::string> env;
    std::string reason;
};

TEST(ServiceTest, ExitsWithTheReasonWhenItCannotRegister) {
    const std::string missing = std::string(EMPTY_DIR) + "/" + kLibraryName;
    const std::string noFactory = std::string(NO_FACTORY_DIR) + "/" + kLibraryName;
    const std::string nullFactory = std::string(NULL_FACTORY_DIR) + "/" + kLibraryName;
    const std::string foreignChain = std::string(FOREIGN_CHAIN_DIR) + "/" + kLibraryName;
    const std::vector<Unservable> cases = {
            {"no library", {hwDirEntry(EMPTY_DIR)}, "passthrough: cannot load " + missing + ": "},
            {"no factory",
             {hwDirEntry(NO_FACTORY_DIR)},
             "passthrough: " + noFactory + " has no symbol HIDL_FETCH_ITouchscreen\n"},
            {"null factory",
             {hwDirEntry(NULL_FACTORY_DIR)},
             "passthrough: HIDL_FETCH_ITouchscreen(\"default\") in " + nullFactory +
                     " returned null\n"},
            {"an object whose chain lacks ITouchscreen",
             {hwDirEntry(FOREIGN_CHAIN_DIR)},
             "passthrough: the object from " + foreignChain +
                     " does not implement vendor.orvane.hardware.touchscreen@1.0::ITouchscreen\n"},
            // A host has no library where a device keeps it.
            {"no HIDL_PASSTHROUGH_HW_DIR: the device's directory",
             {},
             "passthrough: cannot load /vendor/lib64/hw/" + kLibraryName + ": "},
    };
    // Only a case's own entry points the loader elsewhere.
    unsetenv(kHwDirVariable);
    for (const Unservable& c : cases) {
        SCOPED_TRACE(c.what);
        // Bounded: a service that registers what it should refuse serves on.
        ServiceProcess service(commandFor(SERVICE_PATH), c.env, "/");
        // No value means that the service still ran at the timeout. The test of |status| guards
        // each use of *status, and the destructor of |service| then kills the process.
        std::optional<int> status = service.waitForExit(kStartTimeout);
        const std::string err = service.err();
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 1)
                << "expected exit status 1, got "
                << (status ? "wait status " + std::to_string(*status) : "no exit") << "; stderr:\n"
                << err;
        EXPECT_THAT(err, HasSubstr(c.reason));
        // One cause gives one line: a failure reported at two levels of the loader would count 2.
        EXPECT_EQ(countOf(err, "passthrough: "), 1u) << err;
        // The platform's loader answers EXIT_FAILURE for every way of not getting the object.
        EXPECT_THAT(err, HasSubstr(kNotRegistered + " (status 1), exiting"));
        // The bare word "registered" would also match the "not registered" line, so the start of
        // the package name is included.
        EXPECT_THAT(err, Not(HasSubstr("registered vendor.")));
    }
}

// With a service manager, as on a device: only an instance that the manifest
// declares hwbinder registers; libhidl refuses the rest in the service's own
// process, and the service exits for init to restart it.
TEST(ServiceTest, RegistersOnlyAnInstanceTheManifestDeclaresHwbinder) {
    // A writable array, since mkdtemp() replaces the X's in place with the name it created.
    char dirTemplate[] = "/tmp/touchscreen-service-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    // Writes a manifest with a single hal entry and returns its path. The stream is a temporary
    // that closes at the end of its statement, so the file is complete before a service reads it.
    auto manifest = [&](const std::string& name, const std::string& transport,
                        const std::string& instance) {
        const std::string path = dir + "/" + name + ".xml";
        std::ofstream(path) << "<manifest version=\"1.0\" type=\"device\"><hal format=\"hidl\">"
                            << "<name>vendor.orvane.hardware.touchscreen</name><transport>"
                            << transport << "</transport><version>1.0</version><interface>"
                            << "<name>ITouchscreen</name><instance>" << instance
                            << "</instance></interface></hal></manifest>\n";
        return path;
    };
    const std::string refused =
            "Service vendor.orvane.hardware.touchscreen@1.0::ITouchscreen/default must be in VINTF "
            "manifest in order to register/get.";
    // Each case departs from a valid declaration in one point: the file does not exist, the
    // transport is not hwbinder, or the instance is not "default".
    const std::pair<const char*, std::string> cases[] = {
            {"no manifest", dir + "/none.xml"},
            {"declared passthrough", manifest("passthrough", "passthrough", "default")},
            {"another instance declared", manifest("secondary", "hwbinder", "secondary")},
    };
    for (const auto& [what, path] : cases) {
        SCOPED_TRACE(what);
        ServiceProcess service(
                commandFor(SERVICE_PATH),
                {hwDirEntry(IMPL_DIR), "HIDL_HWSERVICE_DIR=" + dir, "HIDL_VINTF_MANIFEST=" + path},
                "/");
        std::optional<int> status = service.waitForExit(kStartTimeout);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << service.err();
        // The refusal line comes with status -2147483648 in the exit line, where a failed load
        // gives 1, so the log tells the two causes apart.
        EXPECT_THAT(service.err(), HasSubstr(refused));
        // UNKNOWN_ERROR, libutils' INT32_MIN.
        EXPECT_THAT(service.err(),
                    HasSubstr(kNotRegistered + " (status " + std::to_string(INT32_MIN) + ")"));
    }
    // The counterpart to the refusals: library and service directory are the same and only the
    // manifest differs, so the manifest is what decided them.
    ServiceProcess declared(commandFor(SERVICE_PATH),
                            {hwDirEntry(IMPL_DIR), "HIDL_HWSERVICE_DIR=" + dir,
                             std::string("HIDL_VINTF_MANIFEST=") + MANIFEST_PATH},
                            "/");
    // An EXPECT, so that the service is still stopped and the directory still removed when the
    // line does not come.
    EXPECT_TRUE(declared.waitForErr(kRegistered, kStartTimeout)) << declared.err();
    declared.terminate();
    // Files go first, then the interface's folder, then |dir|, because rmdir() removes only empty
    // directories. The service has been stopped by now, so nothing it does can add entries in
    // between.
    for (const char* name : {"/passthrough.xml", "/secondary.xml"}) unlink((dir + name).c_str());
    unlink((dir + "/vendor.orvane.hardware.touchscreen@1.0::ITouchscreen/default").c_str());
    rmdir((dir + "/vendor.orvane.hardware.touchscreen@1.0::ITouchscreen").c_str());
    rmdir(dir.c_str());
}

}  // namespace
