/*
 * Takes the driver's nodes through a device's first boot and reports every outcome to the shared
 * Checks. The steps build on each other through the nodes' state in /proc: loading creates them
 * owned by root, the denied step needs them still that way, the init script's lines open them to
 * system, and serving relies on that. Unloading comes last, since it removes the nodes. The HAL
 * object is fetched once from the library and handed to the steps that call it, while
 * touchscreenctl and the service run as separate programs under the system user.
 */
#include "Steps.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "DeviceFiles.h"
#include "DoctorOutput.h"
#include "DriverChecks.h"
#include "InitCommands.h"
#include "LogCapture.h"
#include "LoggedLines.h"
#include "NodeCases.h"
#include "NodeIo.h"
#include "Programs.h"
#include "TableRow.h"

using ::android::sp;

namespace {

const std::string kRegistered =
        "registered vendor.orvane.hardware.touchscreen@1.0::ITouchscreen/default";
const std::string kZoneFailure = "fail to getEdgeGridZone";
constexpr int kProgramSeconds = 30;

// Every getter and setter fails at the open with |err|, with the HAL's line.
void failsToOpen(Checks& checks, ITouchscreen& hal, int err) {
    const std::string tail = ", errno = " + std::to_string(err);
    for (const NodeMethods& m : nodeMethods()) {
        const std::string node = halPath(m.node);
        // Emptied before the getter and again before the setter, so that a line logged by one call
        // cannot satisfy the check on another.
        logcapture::clear();
        std::string got = getterResult(hal, m.node);
        std::vector<LogLine> lines = logcapture::take();
        std::string expected = std::string(m.node) == "edge_grid_zone" ? kZoneFailure : "-2";
        std::string line = "failed to open " + node + tail;
        checks.expect(
                got == expected && loggedError(lines, line),
                std::string(m.getter) + "() answers " + expected + ", logging \"" + line + "\"",
                "it answered " + got + " and logged " + loggedText(lines));

        // The argument is one that every node's setter writes, so a false answer comes from the
        // open and not from a rejected value. With EACCES, which is 13, the line for game_mode
        // ends in "failed to open proc/game_mode, errno = 13".
        SetterCall setter = anySetter(m.node);
        logcapture::clear();
        bool ok = setter.call(hal);
        lines = logcapture::take();
        line = std::string(m.writer) + " failed to open " + node + tail;
        checks.expect(!ok && loggedError(lines, line),
                      setter.name + " answers false, logging \"" + line + "\"",
                      std::string("it answered ") + (ok ? "true" : "false") + " and logged " +
                              loggedText(lines));
    }
}

std::string doctorOutcome(int code, const Program& doctor) {
    return "exit " + std::to_string(code) + "; " + doctorFindings(doctor.out()) +
           (doctor.err().empty() ? "" : "; stderr: " + doctor.err());
}

std::vector<std::string> doctorCommand(const Rehearsal& r, bool write) {
    std::vector<std::string> argv = {r.tool, "--library", r.library, "-q", "doctor"};
    if (write) argv.push_back("--write");
    return argv;
}

// What each node reads now, as root sees it.
std::vector<std::string> nodeTexts() {
    // Kept in the order of nodeMethods(), so that two snapshots can be compared index by index.
    // The error of a read is dropped here.
    std::vector<std::string> texts;
    for (const NodeMethods& m : nodeMethods()) {
        int err = 0;
        texts.push_back(readNode(halPath(m.node), &err));
    }
    return texts;
}

}  // namespace

// The handle is not closed, even on success: the returned object's code lives in the library, and
// unloading it would leave the object's methods pointing at unmapped memory.
sp<ITouchscreen> loadLibrary(Checks& checks, const std::string& library) {
    void* handle = dlopen(library.c_str(), RTLD_NOW);
    using Fetch =
            ::vendor::orvane::hardware::touchscreen::features::FactoryInterface* (*)(const char*);
    auto fetch = handle != nullptr
                         ? reinterpret_cast<Fetch>(dlsym(handle, "HIDL_FETCH_ITouchscreen"))
                         : nullptr;
    sp<ITouchscreen> hal;
    if (fetch != nullptr) {
        hal = ::vendor::orvane::hardware::touchscreen::features::asTableInterface(fetch("default"));
    }
    // dlerror() is asked just when dlopen failed. A library that loads but lacks the symbol, or
    // whose fetch gives nothing usable, is reported as "no service object".
    const char* why = handle == nullptr ? dlerror() : "no service object";
    checks.expect(hal != nullptr, "load " + library + " and fetch its service object",
                  why != nullptr ? why : "");
    return hal;
}

void loadDriver(Checks& checks, const Rehearsal& r) {
    // Comes before the real load, while the module is not yet in the kernel.
    malformedLoadsFail(checks, r.module);
    int err = loadModule(r.module, r.moduleArgs);
    checks.expect(err == 0, "insmod " + r.module + (r.moduleArgs.empty() ? "" : " ") + r.moduleArgs,
                  strerror(err));
    refuseIsReadOnly(checks);
    for (const NodeMethods& m : nodeMethods()) {
        const std::string path = "/proc/" + std::string(m.node);
        struct stat st;
        // lstat does not follow links, so a symbolic link in the node's place fails the regular
        // file test below instead of passing for its target.
        if (lstat(path.c_str(), &st) != 0) {
            checks.expect(false, path + " exists, root-owned", strerror(errno));
            continue;
        }
        // Type and owner decide the check; the mode is just shown. On success it is masked to the
        // permission bits, while the failure text prints all of st_mode, so that a wrong file type
        // is visible: a regular file of mode 0600 has 0100600 there.
        checks.expect(S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_gid == 0,
                      path + " exists, root-owned, mode " + octal(st.st_mode & 07777),
                      "owner " + std::to_string(st.st_uid) + ", group " +
                              std::to_string(st.st_gid) + ", mode " + octal(st.st_mode));
    }
}

void deniedBeforeInit(Checks& checks, const Rehearsal& r, ITouchscreen& hal) {
    checks.asSystem("the HAL as system on root's nodes",
                    [&](Checks& c) { failsToOpen(c, hal, EACCES); });
    Program doctor(doctorCommand(r, false), kSystemId);
    // A doctor that hangs beyond the limit or dies by a signal gives -1 here, so it cannot be
    // mistaken for one that ended with findings.
    int code = doctor.wait(kProgramSeconds);
    checks.expect(code == 1, "doctor as system exits 1 (findings)", doctorOutcome(code, doctor));
    for (const NodeMethods& m : nodeMethods()) {
        const std::string path = "/proc/" + std::string(m.node);
        const std::string section = doctorSection(doctor.out(), m.node);
        bool found = section.find("  kind     regular file") != std::string::npos;
        // The newline closing each searched line makes the path match to its end, so a longer path
        // that begins with this one does not count.
        bool fixed =
                section.find("fix    chown system system " + path + "\n") != std::string::npos &&
                section.find("fix    chmod 0660 " + path + "\n") != std::string::npos;
        checks.expect(found && fixed, "doctor finds " + path + " and gives its .rc lines",
                      section.empty() ? "no report on it" : section);
    }
}

void applyInitLines(Checks& checks, const Rehearsal& r) {
    testing::TestPartResultArray problems;
    std::vector<std::vector<std::string>> commands;
    {
        // The script's reader reports its problems as gtest failures, and no gtest test is running
        // here. The reporter collects them for the check below, and the end of the block puts the
        // previous reporter back before they are read.
        testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &problems);
        commands = rcTriggerCommands(r.rc, "early-boot");
    }
    std::string why;
    for (int i = 0; i < problems.size(); ++i) why += problems.GetTestPartResult(i).message();
    checks.expect(problems.size() == 0, "read the on early-boot lines of " + r.rc, why);
    for (const std::vector<std::string>& words : commands) {
        // The early-boot section may hold other commands; they are passed over without a check, as
        // are chown and chmod lines for paths that are not the driver's nodes.
        if ((words[0] != "chown" && words[0] != "chmod") || !isDriverNode(words.back())) continue;
        std::string line;
        for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
        checks.expect(runInitCommand(words, &why), line, why);
    }
}

void serveAsSystem(Checks& checks, const Rehearsal& r, ITouchscreen& hal) {
    Program doctor(doctorCommand(r, false), kSystemId);
    int code = doctor.wait(kProgramSeconds);
    checks.expect(code == 0, "doctor as system exits 0", doctorOutcome(code, doctor));

    {
        // The block bounds the service's life: if it is still running at the end, Program's
        // destructor kills it, so it is gone before the table's rows are written.
        Program service({r.service}, kSystemId);
        bool registered = service.waitForErr(kRegistered, kProgramSeconds);
        checks.expect(registered, "the service as system registers ITouchscreen/default",
                      "it wrote: " + service.err());
        // Must be read while the service runs, because the memory map goes away with the process.
        // It proves which library file was loaded, which registering alone does not.
        std::string maps = fileText("/proc/" + std::to_string(service.pid()) + "/maps");
        checks.expect(maps.find(r.library) != std::string::npos, "the service loaded " + r.library,
                      "not in its memory map");
        int status = service.terminate();
        // Death by SIGTERM shows that the service was still alive when the signal came. One that
        // had returned or crashed earlier would leave a different wait status.
        checks.expect(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM,
                      "the service serves until SIGTERM",
                      "wait status " + std::to_string(status) + "; it wrote: " + service.err());
    }

    checks.asSystem("the table through the HAL as system", [&](Checks& c) {
        std::string error;
        std::vector<NodeCase> cases = readNodeCases(r.cases, &error);
        // An unreadable table gives no rows, and the loop below would then pass without testing
        // anything.
        c.expect(!cases.empty(), "read " + r.cases, error);
        for (const NodeCase& row : cases) {
            std::string what;
            std::string why;
            bool ok = checkRow(hal, row, &what, &why);
            c.expect(ok, what, why);
        }
    });

    // From states other than the initial ones, so that restoring is seen.
    const std::vector<std::string> states = {"1\n", "2\n", "1\n", "1,1", "0,0,100,2400"};
    // Text i goes to node i of nodeMethods(), so the list must match that order and must not be
    // longer. These writes are made outside asSystem, by the rehearsal itself.
    for (size_t i = 0; i < states.size(); ++i) {
        writeNode(halPath(nodeMethods()[i].node), states[i]);
    }
    // The baseline is what the nodes answer, not what was written, so a write that did not take,
    // or a text the driver gives back in another form, cannot be blamed on the doctor.
    std::vector<std::string> before = nodeTexts();
    Program write(doctorCommand(r, true), kSystemId);
    code = write.wait(kProgramSeconds);
    checks.expect(code == 0, "doctor --write as system exits 0", doctorOutcome(code, write));
    std::vector<std::string> after = nodeTexts();
    for (size_t i = 0; i < before.size(); ++i) {
        checks.expect(after[i] == before[i],
                      "doctor --write leaves /proc/" + std::string(nodeMethods()[i].node) +
                              " as it was, " + shown(before[i]),
                      "it reads " + shown(after[i]));
    }
}

void unloadDriver(Checks& checks, ITouchscreen& hal) {
    // Held across the unload: the driver must not wait for it, nor leave it
    // pointing at freed memory.
    // It has read a part of the text, so the driver's read state is live.
    int held = open("/proc/gesture_control", O_RDONLY | O_CLOEXEC);
    char buffer[16];
    bool started = held >= 0 && read(held, buffer, 1) == 1;
    // With O_NONBLOCK the kernel refuses a module that is still in use instead of waiting for it,
    // so a driver pinned by the open descriptor fails the check rather than hanging the rehearsal.
    long result = syscall(SYS_delete_module, "touchscreen_nodes", O_NONBLOCK);
    checks.expect(result == 0 && started,
                  "rmmod touchscreen_nodes, /proc/gesture_control held open after a 1-byte read",
                  started ? strerror(errno) : "the first read failed");
    // When the open failed, got is 0, and the check below fails because it wants a negative
    // result.
    ssize_t got = held >= 0 ? read(held, buffer, sizeof(buffer)) : 0;
    // Saved at once, since the close below may change errno.
    int err = errno;
    bool closed = held >= 0 && close(held) == 0;
    checks.expect(got < 0 && err == EIO && closed,
                  "the descriptor held across the unload reads EIO and closes",
                  held < 0 ? "it could not be opened" : "read gave " + std::to_string(got));
    // With the driver gone its nodes are gone too, so the same calls that met EACCES before the
    // init lines must now meet ENOENT.
    failsToOpen(checks, hal, ENOENT);
}
