// touchscreenctl through the service, as a device engineer runs it beside
// the running service: --service reaches it over the host's hwbinder
// stand-in; doctor checks the nodes itself and adds the service's answers.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ServedPanelTest.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::touchpanel::Node;

constexpr uid_t kSystemUser = 1000;

class ToolServiceTest : public ServedPanelTest {
  protected:
    // The tool with |args|, run as this build runs its programs.
    static std::vector<std::string> toolCommand(const std::vector<std::string>& args) {
        std::vector<std::string> command = commandFor(TOUCHSCREENCTL_PATH);
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }

    // |argv| with its stdout on |out|; stderr kept.
    RunResult runWithStdout(const std::vector<std::string>& argv, int out) {
        const std::string errPath = dir_ + "/tool.err";
        std::vector<std::string> env = clientEnv();
        ChildCommand command(argv, env);
        const char* errFile = errPath.c_str();
        pid_t pid = forkProgram(command, [&] {
            int err = open(errFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
        });
        RunResult result;
        int status = 0;
        if (pid < 0 ||
            !waitUntil(pid, std::chrono::steady_clock::now() + std::chrono::seconds(30), &status)) {
            ADD_FAILURE() << "the tool did not end";
            if (pid > 0) kill(pid, SIGKILL);
            return result;
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = fileText(errPath);
        return result;
    }

    RunResult tool(const std::vector<std::string>& args) {
        std::vector<std::string> command = commandFor(TOUCHSCREENCTL_PATH);
        // The tool's own reads, as the service's, from the panel's folder.
        if (args.empty() || args[0] != "--simulate") {
            command.insert(command.end(), {"--root", dir_});
        }
        command.insert(command.end(), args.begin(), args.end());
        return runProgram(command, dir_, clientEnv());
    }
};

// The same dump both ways, and a setting through the service reaches the node.
TEST_F(ToolServiceTest, DebugPrintsTheSameDumpThroughTheLibraryAndTheService) {
    ASSERT_NO_FATAL_FAILURE(startService());
    RunResult library = tool({"debug"});
    RunResult served = tool({"--service", "debug"});
    EXPECT_EQ(library.exitCode, 0) << library.err;
    EXPECT_EQ(served.exitCode, 0) << served.err;
    EXPECT_THAT(served.out, HasSubstr("big-palm: proc/game_mode reads \"0\\n\"; code 0\n"));
    EXPECT_EQ(served.out, library.out);
    EXPECT_EQ(served.err, "") << "the dump comes from the service's process";

    RunResult help = tool({"--service", "default", "debug", "--help"});
    EXPECT_THAT(help.out, HasSubstr("-h, --help  this text"));

    RunResult set = tool({"--service", "set", "big-palm", "2"});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(panel_->text(Node::kBigPalm), "2\n");
    RunResult get = tool({"--service", "get", "big-palm"});
    EXPECT_EQ(get.out, "big-palm: state 2 (code 2)\n");
    EXPECT_EQ(tool({"--service", "set", "big-palm", "0"}).exitCode, 0);
}

// Not declared, declared with no service, and a service that comes up while
// the tool waits: the tool answers within its bound in each case.
TEST_F(ToolServiceTest, FindingTheServiceAnswersWithinTheBound) {
    ASSERT_NO_FATAL_FAILURE(startService());
    // Without -q: no line of the service manager's in the caller, as on a device.
    RunResult result = tool({"--service", "secondary", "status"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "touchscreenctl: ITouchscreen/secondary is not declared in the device's VINTF "
              "manifest: check the manifest fragment "
              "vendor.orvane.hardware.touchscreen@1.0-service.xml (`lshal` lists what is "
              "declared)\n");
    RunResult simulated = tool({"--simulate", "--service", "status"});
    EXPECT_EQ(simulated.exitCode, 2);
    EXPECT_THAT(simulated.err, HasSubstr("--service and --simulate exclude each other"));

    // Declared, and no service registers within the bound (as one that
    // registers past it: the tool has ended by then). Without -q: the
    // caller's log has no line of the service manager's, as on a device.
    const std::vector<std::string> env = clientEnv();
    service_.reset();
    result = runProgram(toolCommand({"--root", dir_, "--service", "get", "big-palm"}), dir_, env);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "touchscreenctl: ITouchscreen/default is declared but no service answered within 5 "
              "s: check the service's state (`getprop init.svc.vendor.touchscreen-hal-1-0`; on "
              "the host, whether its process runs or is stopped), the service's line in `logcat "
              "-b all | grep touchscreen`, and the caller's SELinux find rule "
              "(hal_client_domain(<its domain>, hal_touchscreen); `avc: denied { find }` in "
              "logcat)\n");

    // A service that registers a second after the tool started looking.
    auto late = std::async(std::launch::async, [&] {
        return runProgram(toolCommand({"-q", "--root", dir_, "--service", "get", "big-palm"}), dir_,
                          env);
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_NO_FATAL_FAILURE(startService());
    result = late.get();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "big-palm: state 0 (code 0)\n");
}

// A service found and then stopped: every call ends within the bound, with
// one line that says the call may still arrive and names what to check, and
// none that points at a restore command that was never printed.
TEST_F(ToolServiceTest, ACallToAStoppedServiceEndsWithinTheBound) {
    ASSERT_NO_FATAL_FAILURE(startService());
    ASSERT_EQ(kill(service_->process()->pid(), SIGSTOP), 0);
    const std::vector<std::pair<std::vector<std::string>, std::string>> calls = {
            {{"status"}, "getDoubleGesture"},         {{"get", "pen"}, "getPenMode"},
            {{"set", "big-palm", "2"}, "setBigPalm"}, {{"debug"}, "debug"},
            {{"doctor"}, "getDoubleGesture"},
    };
    std::vector<std::future<RunResult>> runs;
    for (const auto& [args, call] : calls) {
        std::vector<std::string> withService = {"-q", "--service"};
        withService.insert(withService.end(), args.begin(), args.end());
        runs.push_back(
                std::async(std::launch::async, [this, withService] { return tool(withService); }));
    }
    for (size_t i = 0; i < calls.size(); ++i) {
        RunResult result = runs[i].get();
        SCOPED_TRACE(calls[i].first[0]);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(lineCount(result.err), 1u) << result.err;
        EXPECT_THAT(
                result.err,
                HasSubstr("touchscreenctl: ITouchscreen/default did not answer " + calls[i].second +
                          " within 5 s; the call may still be delivered later, so check the "
                          "service's state (`getprop init.svc.vendor.touchscreen-hal-1-0`; "
                          "on the host, whether its process runs or is stopped) before you "
                          "call again\n"));
        EXPECT_THAT(result.err, Not(HasSubstr("restore")));
    }
    // The set arrives once the service runs again, as the line warned.
    ASSERT_EQ(kill(service_->process()->pid(), SIGCONT), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (panel_->text(Node::kBigPalm) != "2\n" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(panel_->text(Node::kBigPalm), "2\n");
    EXPECT_TRUE(hal_->setBigPalm(0).isOk());
}

// Output that does not reach its reader is a failure, whoever writes it.
TEST_F(ToolServiceTest, DebugFailsWhenItsOutputIsLost) {
    ASSERT_NO_FATAL_FAILURE(startService());
    UnreadPipes pipes;
    ASSERT_NO_FATAL_FAILURE(makeUnreadPipes(&pipes));
    int devFull = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(devFull, 0);
    struct Case {
        const char* what;
        int out;
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
            {"/dev/full", devFull, {"debug"}, "errno = 28 (ENOSPC"},
            {"/dev/full, through the service", devFull, {"--service", "debug"}, "errno = 28"},
            {"a reader gone", pipes.gone, {"debug"}, "errno = 32 (EPIPE"},
            {"a reader gone, through the service", pipes.gone, {"--service", "debug"}, "EPIPE"},
            {"a full pipe, through the service",
             pipes.full,
             {"--service", "debug"},
             "nobody read it within 5 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = toolCommand({"-q", "--root", dir_});
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult result = runWithStdout(argv, c.out);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_THAT(result.err, HasSubstr("touchscreenctl: cannot write the output: "));
        EXPECT_THAT(result.err, HasSubstr(c.says));
    }
    close(devFull);
    EXPECT_TRUE(hal_->ping().isOk()) << "the service serves on";
}

// Options past the transport's limit fail the call, not the service.
TEST_F(ToolServiceTest, DebugOptionsPastTheCallsLimitNameIt) {
    ASSERT_NO_FATAL_FAILURE(startService());
    RunResult result = tool({"-q", "--service", "debug", std::string(70 * 1024, 'x')});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "touchscreenctl: debug failed in transport: its options (71684 bytes) may be over "
              "the call's size limit (64 KiB in the host stand-in's transport; the binder "
              "transaction buffer on a device); or the service died\n");
    EXPECT_TRUE(hal_->ping().isOk()) << "the service serves on";
    EXPECT_EQ(tool({"--service", "debug", std::string(60 * 1024, 'x')}).exitCode, 0);
}

// The README's recipe sets the manifest by a path relative to where the
// tool starts, not to --root.
TEST_F(ToolServiceTest, ARelativeManifestIsTakenFromWhereTheToolStarts) {
    ASSERT_NO_FATAL_FAILURE(startService());
    std::string manifest = MANIFEST_PATH;
    std::string folder = manifest.substr(0, manifest.rfind('/'));
    RunResult result =
            runProgram(toolCommand({"-q", "--root", dir_, "--service", "get", "big-palm"}), folder,
                       {"HIDL_HWSERVICE_DIR=" + dir_ + "/hw",
                        "HIDL_VINTF_MANIFEST=" + manifest.substr(manifest.rfind('/') + 1)});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "big-palm: state 0 (code 0)\n");
}

// The service run from another folder than the tool's --root: doctor's own
// checks pass, and what the service reads otherwise reaches the exit status;
// its zone failure text is no zone.
TEST_F(ToolServiceTest, DoctorFailsOnAServiceThatReadsOtherwise) {
    const std::string other = dir_ + "/other";
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((other + "/proc").c_str(), 0755), 0);
    const std::pair<const char*, const char*> nodes[] = {{"gesture_control", "disable\n"},
                                                         {"game_mode", "2\n"},
                                                         {"panel_direction", "0\n"},
                                                         {"support_pen", "0,0"}};
    for (const auto& [name, text] : nodes) std::ofstream(other + "/proc/" + name) << text;
    ASSERT_NO_FATAL_FAILURE(startService(std::nullopt, other));
    std::ofstream(panel_->path(Node::kGridZone)) << "0,0,1080,2400";
    RunResult doctor = tool({"-q", "doctor"});
    ASSERT_EQ(doctor.exitCode, 0) << doctor.out << doctor.err;
    RunResult result = tool({"-q", "--service", "doctor"});
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_THAT(result.out,
                HasSubstr("  big-palm: tool state 0 (code 0), service state 2 (code 2)\n"
                          "    finding: the service reads the node otherwise"));
    EXPECT_THAT(result.out, HasSubstr("  edge-grid-zone: tool zone text (code 0) "
                                      "\"0,0,1080,2400\", service unreadable (code -2)\n"));
}

// The classic fault: a node the tool, as root, reads, and the service, as
// system, cannot.
TEST_F(ToolServiceTest, DoctorShowsTheServiceBesideWhatTheToolReads) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run the service as another user";
    // Left root's, as when the .rc's chown line is missing.
    ASSERT_EQ(chown(panel_->path(Node::kBigPalm).c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(panel_->path(Node::kBigPalm).c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(startService(kSystemUser));
    RunResult result = tool({"-q", "--service", "doctor"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.out, HasSubstr("\nthrough the service ITouchscreen/default, beside what "
                                      "the tool reads:\n"));
    EXPECT_THAT(result.out,
                HasSubstr("  big-palm: tool state 0 (code 0), service unreadable (code -2)\n"
                          "    finding: the service cannot read proc/game_mode: "));
    EXPECT_THAT(result.out, HasSubstr("  pen: tool off (code 0), service off (code 0)\n"));

    // The .rc's two lines for it.
    ASSERT_EQ(chown(panel_->path(Node::kBigPalm).c_str(), kSystemUser, kSystemUser), 0);
    ASSERT_EQ(chmod(panel_->path(Node::kBigPalm).c_str(), 0660), 0);
    RunResult healthy = tool({"-q", "--service", "doctor"});
    EXPECT_EQ(healthy.exitCode, 0) << healthy.out << healthy.err;
    EXPECT_THAT(healthy.out, Not(HasSubstr("finding")));
}

}  // namespace
