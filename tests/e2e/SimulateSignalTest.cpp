// touchscreenctl --simulate signalled at random moments, as an impatient user
// or a test harness does: whatever the moment, it ends, and it leaves no
// process, mount or directory behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "PanelFixture.h"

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

// Waits for every process of this one's, including the orphans it adopts;
// false when some are still running at |deadline|.
bool reapAll(Clock::time_point deadline) {
    while (true) {
        pid_t pid = waitpid(-1, nullptr, WNOHANG);
        if (pid < 0 && errno == ECHILD) return true;
        if (pid > 0) continue;
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class SimulateSignalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_FUSE();
        // A panel whose tool died is adopted here rather than by init, so
        // that the test can wait for it.
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        char tmpl[] = "/tmp/touchscreenctl-signal-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        tmp_ = tmpl;
    }

    void TearDown() override {
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        if (tmp_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(tmp_, ignored);
    }

    pid_t startTool() {
        std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
        argv.insert(argv.end(), {"-q", "--simulate", "status"});
        return startProgram(argv, {"TMPDIR=" + tmp_});
    }

    // How long a run takes when nothing stops it.
    std::chrono::microseconds unsignalledRun() {
        auto started = Clock::now();
        pid_t tool = startTool();
        int status = 0;
        EXPECT_EQ(waitpid(tool, &status, 0), tool);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(reapAll(Clock::now() + kWatchdog));
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
    }

    std::string tmp_;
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
        while (waitpid(tool, &status, WNOHANG) == 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(reapAll(deadline)) << "a process still runs 5 s after the signal";
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal.number) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 0))
                << "wait status " << status << ": expected the signal, or success";
        EXPECT_FALSE(mountedUnder(tmp_)) << "a mount left under " << tmp_;
        ASSERT_TRUE(std::filesystem::is_empty(tmp_)) << "left behind in " << tmp_;
    }
}

}  // namespace
