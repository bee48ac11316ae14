// The bound on one node operation, against the operation that blocks for
// good: the read-only open of a FIFO that nobody writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "doctor/HeldSignals.h"
#include "doctor/NodeBound.h"

namespace {

using namespace touchscreenctl;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kBound{300};

class NodeBoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/touchscreenctl-bound-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fifo_ = dir_ + "/fifo";
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string dir_;
    std::string fifo_;
};

TEST_F(NodeBoundTest, AnOperationThatBlocksIsInterruptedAtTheBound) {
    NodeBound bound(kBound);
    Clock::time_point start = Clock::now();
    bound.begin("proc/game_mode");
    int fd = open(fifo_.c_str(), O_RDONLY | O_CLOEXEC);
    int err = errno;
    Clock::duration took = Clock::now() - start;
    EXPECT_FALSE(bound.end());
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(err, EINTR);
    EXPECT_GE(took, kBound);
    EXPECT_TRUE(bound.expired());
    EXPECT_EQ(bound.expiredText(), "proc/game_mode did not answer within 300 ms");
    // Every later operation counts as past the bound: the run ends.
    bound.begin("proc/panel_direction");
    EXPECT_FALSE(bound.end());
}

TEST_F(NodeBoundTest, OperationsWithinTheBoundPass) {
    NodeBound bound(kBound);
    for (int i = 0; i < 20; ++i) {
        bound.begin("proc/game_mode");
        int fd = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        close(fd);
        EXPECT_TRUE(bound.end());
    }
    EXPECT_FALSE(bound.expired());
}

// In a child, since the signal ends it: SIGTERM sent while held stays
// pending through the bound, and ends the process once the bound has
// passed, though the operation itself is never let go of.
TEST_F(NodeBoundTest, AHeldStopSignalEndsTheProcessOnceTheBoundHasPassed) {
    Clock::time_point start = Clock::now();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HeldSignals held;
        NodeBound bound(kBound);
        kill(getpid(), SIGTERM);  // to the process, as kill(1) and a terminal send it
        bound.begin("proc/game_mode");
        for (;;) {
            // Interrupted again and again, as a FUSE request that the signal
            // cannot end would be: only the delivered SIGTERM ends this.
            int fd = open(fifo_.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) close(fd);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    Clock::duration took = Clock::now() - start;
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_GE(took, kBound);
}

// A held signal that arrives while the bound holds stays held.
TEST_F(NodeBoundTest, WithinTheBoundAHeldSignalWaits) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            HeldSignals held;
            NodeBound bound(std::chrono::seconds(30));
            kill(getpid(), SIGTERM);  // to the process, as kill(1) and a terminal send it
            bound.begin("proc/game_mode");
            usleep(100 * 1000);
            if (!bound.end()) _exit(3);
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGTERM) != 1) _exit(4);
        }
        _exit(5);  // not reached: SIGTERM ends the child once unheld
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// A tool stopped (SIGSTOP) for longer than the bound in the middle of an
// operation, then continued: the node had no part in that time, and the
// operation that ends soon after is within the bound.
TEST_F(NodeBoundTest, TimeTheToolIsStoppedDoesNotCount) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NodeBound bound(std::chrono::milliseconds(1500));
        bound.begin("proc/game_mode");
        (void)write(ready[1], "x", 1);
        // The operation: 3 s in all, 2.5 s of them stopped.
        for (int i = 0; i < 30; ++i) usleep(20 * 1000);
        _exit(bound.end() ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    kill(child, SIGSTOP);
    usleep(2500 * 1000);
    kill(child, SIGCONT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the stopped time was counted against the node";
}

}  // namespace
