// touchscreenctl --simulate signalled at random moments, as an impatient user
// or a test harness does: whatever the moment, it ends, and it leaves no
// process, mount or directory behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "MarkedRunTest.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a signalled run, and every process it started, may take to end.
constexpr auto kWatchdog = std::chrono::seconds(5);
constexpr int kRuns = 32;

struct Signal {
    int number;
    const char* name;
};

// SIGKILL ends the tool without a word to the panel, which must notice.
constexpr Signal kSignals[] = {
        {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGKILL, "SIGKILL"}};

// Every process started for one test carries this in its environment, and
// so do the processes they start: the panel, fusermount3's helpers.
constexpr char kMarker[] = "TOUCHSCREEN_SIGNAL_TEST_RUN=";

class SimulateSignalTest : public MarkedRunTest {
  protected:
    SimulateSignalTest() : MarkedRunTest("touchscreenctl-signal", kMarker) {}

    pid_t startTool() {
        std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
        argv.insert(argv.end(), {"-q", "--simulate", "status"});
        return startProgram(argv, {"TMPDIR=" + dir_, marker_});
    }

    // How long a run takes when nothing stops it.
    std::chrono::microseconds unsignalledRun() {
        auto started = Clock::now();
        pid_t tool = startTool();
        int status = 0;
        EXPECT_TRUE(waitUntil(tool, started + kWatchdog, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(noneLeft(marker_, Clock::now() + kWatchdog));
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
    }
};

TEST_F(SimulateSignalTest, RandomlySignalledRunsLeaveNothingBehind) {
    // From the start of the run to a little past its end, wherever the
    // machine or an emulator puts that.
    auto span = unsignalledRun() * 5 / 4;
    unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", runs of " +
                 std::to_string(span.count() * 4 / 5) + " us");
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay(0, span.count());
    for (int run = 0; run < kRuns; ++run) {
        const Signal& signal = kSignals[run % 4];
        auto after = std::chrono::microseconds(delay(random));
        SCOPED_TRACE(std::string(signal.name) + " after " + std::to_string(after.count()) + " us");
        pid_t tool = startTool();
        ASSERT_GT(tool, 0);
        std::this_thread::sleep_for(after);
        // To its process group, as a terminal sends Ctrl-C.
        kill(-tool, signal.number);
        auto deadline = Clock::now() + kWatchdog;
        int status = 0;
        bool ended = waitUntil(tool, deadline, &status);
        if (!ended) kill(tool, SIGKILL);
        ASSERT_TRUE(ended && noneLeft(marker_, deadline))
                << "a process still runs 5 s after the signal";
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal.number) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 0))
                << "wait status " << status << ": expected the signal, or success";
        EXPECT_FALSE(mountedUnder(dir_)) << "a mount left under " << dir_;
        ASSERT_TRUE(std::filesystem::is_empty(dir_)) << "left behind in " << dir_;
    }
}

// The tool and its panel change directories, so a relative TMPDIR must
// still name the directory the run began in.
TEST_F(SimulateSignalTest, RelativeTmpdirIsLeftEmpty) {
    std::filesystem::path tmp(dir_);
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.insert(argv.end(), {"-q", "--simulate", "set", "big-palm", "2"});
    RunResult result =
            runProgram(argv, tmp.parent_path(), {"TMPDIR=" + tmp.filename().string(), marker_});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(noneLeft(marker_, Clock::now() + kWatchdog));
    EXPECT_FALSE(mountedUnder(dir_));
    EXPECT_TRUE(std::filesystem::is_empty(dir_)) << "left behind in " << dir_;
}

}  // namespace
