// touchscreenctl started by a parent that left every signal blocked, as a
// service manager or a test harness may: the signals that end the tool end
// it all the same, once whatever it holds them off for is done.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include "ProcessStatus.h"
#include "ToolFixtures.h"
#include "ToolProcess.h"

namespace {

struct EndingSignal {
    int number;
    const char* name;
};

class InheritedMaskTest : public ToolOnPanelTest {
  protected:
    // Sends |sig| to runs of |argv| started with every signal blocked, at
    // the first moment each is seen holding it, until one had it pending
    // while held; that run must end by it. False when none was seen so.
    bool endsByHeldSignal(const std::vector<std::string>& argv, int sig) {
        SpawnOptions blocked;
        blocked.signalsBlocked = true;
        for (int run = 0; run < 50; ++run) {
            ToolProcess tool(argv, blocked);
            ProcessStatus status(tool.pid());
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            do {
                status.read();
            } while (!status.ended() && !status.has("SigBlk", sig) &&
                     std::chrono::steady_clock::now() < deadline);
            tool.signal(sig);
            status.read();
            bool held = status.has("SigBlk", sig) && status.has("ShdPnd", sig);
            EXPECT_TRUE(tool.wait(20)) << "did not end";
            if (!held) continue;
            EXPECT_EQ(tool.termSignal(), sig) << "exit " << tool.exitCode();
            return true;
        }
        return false;
    }
};

TEST_F(InheritedMaskTest, DoctorWriteEndsByEachSignalOnceTheNodesAreBack) {
    if (commandFor(TOUCHSCREENCTL_PATH).size() > 1) {
        GTEST_SKIP() << "an emulator's signal mask is not the tool's";
    }
    // SIGQUIT would dump a core into the root.
    rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    moveAwayFromTheStart();
    const std::vector<std::string> before = texts();
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.insert(argv.end(), {"-q", "--root", dir_, "doctor", "--write"});
    const EndingSignal signals[] = {
            {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};
    for (const EndingSignal& sig : signals) {
        SCOPED_TRACE(sig.name);
        EXPECT_TRUE(endsByHeldSignal(argv, sig.number)) << "never caught the tool holding it";
        EXPECT_EQ(texts(), before);
    }
}

TEST_F(InheritedMaskTest, SimulateEndsByEachStopSignal) {
    if (commandFor(TOUCHSCREENCTL_PATH).size() > 1) {
        GTEST_SKIP() << "an emulator's signal mask is not the tool's";
    }
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.insert(argv.end(), {"-q", "--simulate", "status"});
    const EndingSignal signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const EndingSignal& sig : signals) {
        SCOPED_TRACE(sig.name);
        EXPECT_TRUE(endsByHeldSignal(argv, sig.number)) << "never caught the tool holding it";
    }
}

}  // namespace
