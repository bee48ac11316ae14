// The simulated panel itself: the driver's contract for input it takes or
// refuses, the fault syntax, and the program's start and clean stop.
#include <FaultOption.h>
#include <PanelNodes.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "PanelFixture.h"

namespace {

using ::touchpanel::FaultPoint;
using ::touchpanel::Node;

struct Input {
    Node node;
    std::string data;
    std::string readsBack;  // empty: refused with EINVAL
};

TEST(PanelNodesTest, TakesTheDriversFormsAndRefusesTheRest) {
    const std::string bound(touchpanel::kGridZoneBound, 'z');
    const std::vector<Input> inputs = {
            {Node::kGesture, "1\n", "enable\n"},
            {Node::kGesture, "0\n", "disable\n"},
            {Node::kGesture, "1", ""},
            {Node::kGesture, "2\n", ""},
            {Node::kGesture, "enable\n", ""},
            {Node::kBigPalm, "2\n", "2\n"},
            {Node::kBigPalm, "1", "1\n"},
            {Node::kBigPalm, "+0\n", "0\n"},
            {Node::kBigPalm, "3\n", ""},
            {Node::kBigPalm, "-1\n", ""},
            {Node::kBigPalm, "1\n\n", ""},
            {Node::kBigPalm, " 1\n", ""},
            {Node::kBigPalm, "\n", ""},
            {Node::kBigPalm, "99999999999999999999\n", ""},
            {Node::kEdgeInhibition, "3\n", "3\n"},
            {Node::kEdgeInhibition, "4\n", ""},
            {Node::kPen, "1,1", "1,1"},
            {Node::kPen, "1,0", "1,0"},
            {Node::kPen, "0,0", "0,0"},
            {Node::kPen, "0,1", ""},
            {Node::kPen, "1,1\n", ""},
            {Node::kPen, "1", ""},
            {Node::kGridZone, "a,b\n", "a,b\n"},
            {Node::kGridZone, bound, bound},
            {Node::kGridZone, bound + "z", ""},
            {Node::kGridZone, std::string("a\0b", 3), ""},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(std::string(touchpanel::nodeName(input.node)) + " <- " + input.data);
        std::string text = "before";
        int result = touchpanel::acceptWrite(input.node, input.data, &text);
        EXPECT_EQ(result, input.readsBack.empty() ? EINVAL : 0);
        EXPECT_EQ(text, input.readsBack.empty() ? "before" : input.readsBack);
    }
}

TEST(FaultOptionTest, ParsesNodeStepAndErrno) {
    struct Case {
        std::string given;
        bool ok;
        Node node;
        FaultPoint point;
        int err;
    };
    const std::vector<Case> cases = {
            {"game_mode:write=EIO", true, Node::kBigPalm, FaultPoint::kWrite, EIO},
            {"support_pen:open=EACCES", true, Node::kPen, FaultPoint::kOpen, EACCES},
            {"edge_grid_zone:read=28", true, Node::kGridZone, FaultPoint::kRead, 28},
            {"gesture_control:absent", true, Node::kGesture, FaultPoint::kAbsent, ENOENT},
            {"game_mode:write=0", false, Node::kBigPalm, FaultPoint::kWrite, 0},
            {"game_mode:write=512", false, Node::kBigPalm, FaultPoint::kWrite, 0},
            {"game_mode:write=eio", false, Node::kBigPalm, FaultPoint::kWrite, 0},
            {"game_mode:write=", false, Node::kBigPalm, FaultPoint::kWrite, 0},
            {"game_mode:close=EIO", false, Node::kBigPalm, FaultPoint::kWrite, 0},
            {"game_mode", false, Node::kBigPalm, FaultPoint::kWrite, 0},
            {"proc/game_mode:absent", false, Node::kBigPalm, FaultPoint::kWrite, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        touchpanel::Fault fault{};
        std::string error;
        ASSERT_EQ(touchpanel::parseFault(c.given, &fault, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find("bad fault '" + c.given + "'"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(fault.node, c.node);
        EXPECT_EQ(fault.point, c.point);
        EXPECT_EQ(fault.err, c.err);
    }
}

TEST(PanelAvailabilityTest, NamesTheMissingDevice) {
    std::string problem = touchpanel::SimulatedPanel::fuseProblem("/nonexistent/fuse");
    EXPECT_NE(problem.find("FUSE is not available: cannot use /nonexistent/fuse"), std::string::npos)
            << problem;
}

class MountedPanelTest : public PanelTest {};

std::set<std::string> listing(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.insert(entry.path().filename());
    }
    return names;
}

TEST_F(MountedPanelTest, ListsItsNodesAndMakesNoOthers) {
    EXPECT_EQ(listing(panel_->mountPoint()),
              (std::set<std::string>{"gesture_control", "game_mode", "panel_direction",
                                     "support_pen", "edge_grid_zone"}));
    panel_->setFault(Node::kPen, FaultPoint::kAbsent);
    EXPECT_EQ(listing(panel_->mountPoint()).count("support_pen"), 0u);

    int fd = open((panel_->mountPoint() + "/new_node").c_str(), O_CREAT | O_WRONLY, 0644);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(unlink(panel_->path(Node::kBigPalm).c_str()), -1);
    EXPECT_EQ(errno, EPERM);
}

// What a shell does by hand: a truncating open and a write, then a read with
// a large buffer, which gets the whole text at once and nothing after it.
TEST_F(MountedPanelTest, ServesShellStyleAccess) {
    FILE* out = fopen(panel_->path(Node::kGesture).c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(fputs("1\n", out), 1);
    EXPECT_EQ(fclose(out), 0);

    int fd = open(panel_->path(Node::kGesture).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char buf[4096];
    EXPECT_EQ(read(fd, buf, sizeof(buf)), 7);
    EXPECT_EQ(std::string(buf, 7), "enable\n");
    EXPECT_EQ(read(fd, buf, sizeof(buf)), 0);
    close(fd);
    EXPECT_EQ(std::filesystem::file_size(panel_->path(Node::kGesture)), 7u);
}

// The program, started as a developer would, with a fault on the command line.
struct Started {
    pid_t pid;
    std::string readyLine;
};

Started startPanelProgram(const std::string& dir) {
    std::vector<std::string> command = commandFor(PANEL_PATH);
    command.insert(command.end(), {"--fault", "support_pen:absent", dir});
    std::vector<char*> args;
    for (std::string& arg : command) args.push_back(arg.data());
    args.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {-1, ""};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        execv(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string line;
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
    close(pipeFds[0]);
    return {pid, line};
}

TEST(PanelProgramTest, UnmountsCleanlyOnEitherStopSignal) {
    REQUIRE_FUSE();
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        char tmpl[] = "/tmp/touchscreen-panel-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        std::string dir = tmpl;
        Started panel = startPanelProgram(dir);
        ASSERT_GT(panel.pid, 0);
        EXPECT_EQ(panel.readyLine, "ready " + dir + "/proc");
        EXPECT_TRUE(mountedUnder(dir));
        EXPECT_TRUE(std::filesystem::exists(dir + "/proc/game_mode"));
        EXPECT_FALSE(std::filesystem::exists(dir + "/proc/support_pen"));

        kill(panel.pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(panel.pid, &status, 0), panel.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_FALSE(mountedUnder(dir));
        EXPECT_FALSE(std::filesystem::exists(dir + "/proc"));
        std::filesystem::remove_all(dir);
    }
}

TEST(PanelProgramTest, BadCommandLineExitsTwoWithoutMounting) {
    const std::vector<std::vector<std::string>> cases = {
            {},
            {"--fault", "game_mode:write=EWHAT", "/tmp"},
            {"--fault"},
            {"--bogus", "/tmp"},
            {"/tmp", "/var"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = commandFor(PANEL_PATH);
        argv.insert(argv.end(), args.begin(), args.end());
        RunResult result = runProgram(argv);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_EQ(lineCount(result.err), 1u) << result.err;
        EXPECT_EQ(result.err.rfind("touchscreen_panel: ", 0), 0u) << result.err;
    }
}

}  // namespace
