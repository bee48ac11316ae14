// A node whose driver never answers: the tool ends at its bound, or shortly
// after where not even a signal ends the wait, and it keeps the stop signals
// blocked while a write of its is in progress.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "ProcessStatus.h"
#include "ToolProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> toolArgv(const std::vector<std::string>& args) {
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.push_back("-q");
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// A write that the driver takes and never answers ends at the 5 s bound when
// the bound's signal ends the wait (stall), and 2 s after it when nothing
// does (hang): either way within seconds, with one line.
TEST(UnansweredNodeTest, ASetEndsAtItsBound) {
    REQUIRE_FUSE();
    struct Case {
        const char* fault;
        double within;  // seconds
        std::string err;
    };
    const Case cases[] = {
            {"game_mode:stall", 6.0,
             "touchscreenctl: cannot set big-palm to 1: proc/game_mode did not answer within 5 "
             "s\n"},
            {"game_mode:hang", 8.0,
             "touchscreenctl: proc/game_mode did not answer within 5 s and cannot be "
             "interrupted; the tool ends here, without its report\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Clock::time_point start = Clock::now();
        ToolProcess tool(toolArgv({"--simulate", "--fault", c.fault, "set", "big-palm", "1"}), {});
        ASSERT_TRUE(tool.wait(20)) << "the tool did not end";
        double took = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_EQ(tool.exitCode(), 1);
        EXPECT_LT(took, c.within);
        EXPECT_EQ(tool.err(), c.err);
    }
}

// While a write to a slow node is in progress, every stop signal is in the
// tool's blocked mask, not merely pending: a moment's block elsewhere (a
// thread being started) does not count.
TEST(UnansweredNodeTest, TheStopSignalsAreBlockedWhileAWriteIsInProgress) {
    REQUIRE_FUSE();
    if (commandFor(TOUCHSCREENCTL_PATH).size() > 1) {
        GTEST_SKIP() << "an emulator's signal mask is not the tool's";
    }
    ToolProcess tool(toolArgv({"--simulate", "--fault", "game_mode:stall", "doctor", "--write"}),
                     {});
    ProcessStatus status(tool.pid());
    // The checks and the gesture node take milliseconds; the first write to
    // game_mode then waits until the bound, 5 s after it began.
    usleep(2500 * 1000);
    status.read();
    ASSERT_FALSE(status.ended()) << tool.err();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        EXPECT_TRUE(status.has("SigBlk", sig)) << strsignal(sig);
    }
    ASSERT_TRUE(tool.wait(20));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_NE(tool.out().find("proc/game_mode did not answer within 5 s"), std::string::npos)
            << tool.out();
}

}  // namespace
