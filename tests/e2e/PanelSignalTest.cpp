// touchscreen_panel signalled at random moments, from its start (while
// fusermount3 mounts) to well after its ready line: its process group, as a
// terminal or a test harness signals it, or its serving process alone, as
// the OOM killer might. Whatever the moment it ends, and it leaves no
// process, mount or directory behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "MarkedRunTest.h"
#include "ProcessStat.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a signalled run, and every process it started, may take to end.
constexpr auto kWatchdog = std::chrono::seconds(5);
constexpr int kRunsPerKind = 10;

// Every process started for one test carries this in its environment, and
// so do the processes they start: the serving process, fusermount3.
constexpr char kMarker[] = "TOUCHSCREEN_PANEL_SIGNAL_TEST_RUN=";

struct Kind {
    const char* name;
    int signal;
    bool server;  // to the serving process alone, else to the program's group
};

const Kind kKinds[] = {
        {"SIGTERM to the group", SIGTERM, false}, {"SIGINT to the group", SIGINT, false},
        {"SIGHUP to the group", SIGHUP, false},   {"SIGKILL to the group", SIGKILL, false},
        {"SIGKILL to the server", SIGKILL, true},
};

// The first child of |pid|, its serving process; -1 while it has none.
pid_t firstChild(pid_t pid) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    pid_t child = -1;
    return children >> child ? child : -1;
}

class PanelSignalTest : public MarkedRunTest {
  protected:
    PanelSignalTest() : MarkedRunTest("touchscreen-panel-signal", kMarker) {}

    pid_t startPanel() {
        std::vector<std::string> argv = commandFor(PANEL_PATH);
        argv.push_back(dir_);
        return startProgram(argv, {marker_});
    }

    // How long the program takes to mount when nothing stops it.
    std::chrono::microseconds timeToMount() {
        auto started = Clock::now();
        pid_t panel = startPanel();
        while (!mountedUnder(dir_) && Clock::now() < started + kWatchdog) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
        kill(panel, SIGTERM);
        int status = 0;
        EXPECT_TRUE(waitUntil(panel, Clock::now() + kWatchdog, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(noneLeft(marker_, Clock::now() + kWatchdog));
        return took;
    }
};

TEST_F(PanelSignalTest, RandomlySignalledPanelsLeaveNothingBehind) {
    // Half the runs fall before the mount is made, half after.
    auto span = timeToMount() * 2;
    unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", mounted after " +
                 std::to_string(span.count() / 2) + " us");
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay(0, span.count());
    for (int run = 0; run < kRunsPerKind * 5; ++run) {
        const Kind& kind = kKinds[run % 5];
        auto after = std::chrono::microseconds(delay(random));
        SCOPED_TRACE(std::string(kind.name) + " after " + std::to_string(after.count()) + " us");
        pid_t panel = startPanel();
        ASSERT_GT(panel, 0);
        auto deadline = Clock::now() + kWatchdog;
        pid_t target = -panel;
        if (kind.server) {
            // From the moment the serving process exists.
            while ((target = firstChild(panel)) < 0 && Clock::now() < deadline) {
                std::this_thread::yield();
            }
            ASSERT_GT(target, 0) << "no serving process";
        }
        std::this_thread::sleep_for(after);
        kill(target, kind.signal);
        int status = 0;
        bool ended = waitUntil(panel, deadline, &status);
        if (!ended) kill(panel, SIGKILL);
        ASSERT_TRUE(ended && noneLeft(marker_, deadline))
                << "a process still runs 5 s after the signal";
        if (kind.server) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
        } else {
            EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == kind.signal) ||
                        (WIFEXITED(status) && WEXITSTATUS(status) == 0))
                    << "wait status " << status << ": expected the signal, or success";
        }
        EXPECT_FALSE(mountedUnder(dir_)) << "a mount left under " << dir_;
        ASSERT_TRUE(std::filesystem::is_empty(dir_)) << "left behind in " << dir_;
    }
}

// The process group of |pid|; -1 when it has ended.
pid_t groupOf(pid_t pid) {
    touchpanel::ProcessStat stat;
    if (!touchpanel::readProcessStat(pid, &stat) || stat.state == 'Z') return -1;
    return stat.group;
}

// A parent that is a child subreaper, as a service manager or a container's
// init is, takes the server's helper (fusermount3 while it mounts, in the
// server's group) when the server is killed, and may leave it unreaped: a
// zombie in that group, which the supervisor must not wait for. Its limit
// for the helpers is 5 s; it ends in well under half of that.
TEST_F(PanelSignalTest, AHelperLeftUnreapedDoesNotHoldTheSupervisor) {
    if (commandFor(PANEL_PATH).size() > 1) GTEST_SKIP() << "an emulator has no subreapers";
    constexpr auto kPromptly = std::chrono::milliseconds(2500);
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int caught = 0;
    for (int run = 0; run < 50 && caught < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        pid_t panel = startPanel();
        ASSERT_GT(panel, 0);
        auto deadline = Clock::now() + kWatchdog;
        pid_t server = -1;
        pid_t helper = -1;
        while ((server < 0 || helper < 0) && Clock::now() < deadline) {
            if (server < 0) server = firstChild(panel);
            if (server > 0) helper = firstChild(server);
        }
        // Caught before the helper leaves the group for a session of its own.
        bool inGroup = helper > 0 && groupOf(helper) == server;
        if (inGroup) {
            kill(server, SIGKILL);
            ++caught;
        } else {
            kill(panel, SIGTERM);
        }
        auto signalled = Clock::now();
        int status = 0;
        bool ended = waitUntil(panel, signalled + kWatchdog, &status);
        auto took = Clock::now() - signalled;
        if (!ended) kill(panel, SIGKILL);
        // What this process took over is its own to reap.
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        ASSERT_TRUE(ended) << "the supervisor still runs 5 s after the signal";
        if (inGroup) {
            EXPECT_LT(took, kPromptly)
                    << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                    << " ms after the server's SIGKILL";
        }
        EXPECT_TRUE(noneLeft(marker_, Clock::now() + kWatchdog));
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        EXPECT_FALSE(mountedUnder(dir_)) << "a mount left under " << dir_;
        EXPECT_TRUE(std::filesystem::is_empty(dir_)) << "left behind in " << dir_;
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_GT(caught, 0) << "never caught the server with a helper in its group";
    RecordProperty("caught", caught);
}

}  // namespace
