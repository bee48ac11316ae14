// touchscreenctl run as a program: against a panel this process serves, and
// with --simulate against one of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "PanelFixture.h"

namespace {

using ::touchpanel::FaultPoint;
using ::touchpanel::Node;

const std::vector<std::string> kAllFeatures = {"double-gesture", "big-palm", "edge-inhibition",
                                               "pen", "edge-grid-zone"};

RunResult touchscreenctl(const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, "", env);
}

class TouchscreenctlTest : public PanelTest {
  protected:
    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--root", dir_});
        return touchscreenctl(args);
    }

    int totalOpens() const {
        int opens = 0;
        for (size_t i = 0; i < touchpanel::kNodeCount; ++i) opens += panel_->opens(Node(i));
        return opens;
    }
};

struct SetAndGet {
    std::vector<std::string> set;
    std::string setOut;
    Node node;
    std::string nodeText;
    std::string getOut;
};

TEST_F(TouchscreenctlTest, SetsEveryFeatureAndReadsItBack) {
    const std::vector<SetAndGet> cases = {
            {{"double-gesture", "on"},
             "set double-gesture to on\n",
             Node::kGesture,
             "enable\n",
             "double-gesture: on (code 1)\n"},
            {{"double-gesture", "off"},
             "set double-gesture to off\n",
             Node::kGesture,
             "disable\n",
             "double-gesture: off (code 0)\n"},
            {{"big-palm", "2"},
             "set big-palm to 2\n",
             Node::kBigPalm,
             "2\n",
             "big-palm: state 2 (code 2)\n"},
            {{"big-palm", "+1"},
             "set big-palm to +1\n",
             Node::kBigPalm,
             "1\n",
             "big-palm: state 1 (code 1)\n"},
            {{"edge-inhibition", "3"},
             "set edge-inhibition to 3\n",
             Node::kEdgeInhibition,
             "3\n",
             "edge-inhibition: state 3 (code 3)\n"},
            {{"pen", "c"}, "set pen to c\n", Node::kPen, "1,1", "pen: on (code 1)\n"},
            {{"pen", "b"}, "set pen to b\n", Node::kPen, "1,0", "pen: on (code 1)\n"},
            {{"pen", "off"}, "set pen to off\n", Node::kPen, "0,0", "pen: off (code 0)\n"},
            {{"edge-grid-zone", "0,0,100,200"},
             "set edge-grid-zone to \"0,0,100,200\"\n",
             Node::kGridZone,
             "0,0,100,200",
             "edge-grid-zone: \"0,0,100,200\"\n"},
            // A value that looks like an option is still the value.
            {{"edge-grid-zone", "-q\n"},
             "set edge-grid-zone to \"-q\\n\"\n",
             Node::kGridZone,
             "-q\n",
             "edge-grid-zone: \"-q\\n\"\n"},
    };
    for (const SetAndGet& c : cases) {
        SCOPED_TRACE(c.set[0] + " " + c.set[1]);
        RunResult set = run({"set", c.set[0], c.set[1]});
        EXPECT_EQ(set.exitCode, 0) << set.err;
        EXPECT_EQ(set.out, c.setOut);
        EXPECT_EQ(panel_->text(c.node), c.nodeText);
        RunResult get = run({"get", c.set[0]});
        EXPECT_EQ(get.exitCode, 0) << get.err;
        EXPECT_EQ(get.out, c.getOut);
    }
}

TEST_F(TouchscreenctlTest, StatusDecodesAllFiveAndShowsTheHalsLog) {
    ASSERT_EQ(run({"-q", "set", "edge-inhibition", "2"}).exitCode, 0);
    RunResult status = run({"status"});
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_EQ(status.out,
              "double-gesture: off (code 0)\n"
              "big-palm: state 0 (code 0)\n"
              "edge-inhibition: state 2 (code 2)\n"
              "pen: off (code 0)\n"
              "edge-grid-zone: \"\"\n");
    EXPECT_NE(status.err.find("success to read proc/panel_direction, value 2"), std::string::npos)
            << status.err;
}

struct HalFailure {
    std::vector<std::string> args;
    Node node;
    FaultPoint point;
    int err;  // 0: no fault, the driver itself refuses
    std::string out;
    std::vector<std::string> errLines;
};

TEST_F(TouchscreenctlTest, HalFailuresExitOneWithTheFailingLogLine) {
    const std::vector<HalFailure> cases = {
            {{"set", "big-palm", "7"},
             Node::kBigPalm,
             FaultPoint::kOpen,
             0,
             "",
             {"write_int failed to write proc/game_mode, errno = 22",
              "touchscreenctl: the HAL failed to set big-palm to 7"}},
            {{"set", "edge-inhibition", "-1"},
             Node::kEdgeInhibition,
             FaultPoint::kOpen,
             0,
             "",
             {"write_int failed to write proc/panel_direction, errno = 22"}},
            {{"set", "double-gesture", "on"},
             Node::kGesture,
             FaultPoint::kAbsent,
             ENOENT,
             "",
             {"write_int failed to open proc/gesture_control, errno = 2"}},
            {{"set", "pen", "c"},
             Node::kPen,
             FaultPoint::kWrite,
             EIO,
             "",
             {"Now the pen is C", "edge_gridzone failed to write proc/support_pen, errno = 5"}},
            {{"get", "big-palm"},
             Node::kBigPalm,
             FaultPoint::kRead,
             EACCES,
             "big-palm: unreadable (code -2)\n",
             {"failed to read proc/game_mode, errno = 13"}},
            {{"get", "edge-grid-zone"},
             Node::kGridZone,
             FaultPoint::kOpen,
             EIO,
             "edge-grid-zone: unreadable \"fail to getEdgeGridZone\"\n",
             {"failed to open proc/edge_grid_zone, errno = 5"}},
            {{"set", "edge-grid-zone", "1,2"},
             Node::kGridZone,
             FaultPoint::kWrite,
             ENOSPC,
             "",
             {"edge_gridzone failed to write proc/edge_grid_zone, errno = 28"}},
    };
    for (const HalFailure& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        panel_->clearFaults();
        if (c.err != 0) panel_->setFault(c.node, c.point, c.err);
        RunResult result = run(c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, c.out);
        for (const std::string& line : c.errLines) {
            EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
        }
    }
}

TEST_F(TouchscreenctlTest, StatusReportsEveryFeatureEvenWhenOneFails) {
    panel_->setFault(Node::kPen, FaultPoint::kAbsent);
    RunResult status = run({"-q", "status"});
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_EQ(lineCount(status.out), 5u) << status.out;
    EXPECT_NE(status.out.find("pen: unreadable (code -2)\n"), std::string::npos) << status.out;
}

TEST_F(TouchscreenctlTest, QuietLeavesOnlyTheToolsOwnMessage) {
    RunResult result = run({"-q", "set", "big-palm", "7"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "touchscreenctl: the HAL failed to set big-palm to 7\n");
    RunResult get = run({"--quiet", "get", "big-palm"});
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.err, "");
}

struct UsageError {
    std::vector<std::string> args;
    std::string message;
};

TEST_F(TouchscreenctlTest, UsageErrorsExitTwoWithOneLineAndTouchNoNode) {
    const std::string features =
            "features: double-gesture, big-palm, edge-inhibition, pen, edge-grid-zone";
    const std::vector<UsageError> cases = {
            {{"set", "palm", "1"}, "unknown feature 'palm'; " + features},
            {{"get", "Pen"}, "unknown feature 'Pen'; " + features},
            {{"set", "big-palm", "two"}, "big-palm takes a 32-bit integer, not 'two'"},
            {{"set", "big-palm", "1.5"}, "big-palm takes a 32-bit integer, not '1.5'"},
            {{"set", "big-palm", " 1"}, "big-palm takes a 32-bit integer, not ' 1'"},
            {{"set", "big-palm", ""}, "big-palm takes a 32-bit integer, not ''"},
            {{"set", "big-palm", "2147483648"}, "big-palm takes a 32-bit integer, not '2147483648'"},
            {{"set", "edge-inhibition", "-2147483649"},
             "edge-inhibition takes a 32-bit integer, not '-2147483649'"},
            {{"set", "edge-inhibition", "99999999999999999999"},
             "edge-inhibition takes a 32-bit integer, not '99999999999999999999'"},
            {{"set", "big-palm"}, "'set big-palm' needs a VALUE: a 32-bit integer"},
            {{"set", "pen"}, "'set pen' needs a VALUE: off, b or c"},
            {{"set"}, "'set' needs a FEATURE; " + features},
            {{"get"}, "'get' needs a FEATURE; " + features},
            {{"set", "double-gesture", "1"}, "double-gesture takes on or off, not '1'"},
            {{"set", "pen", "a"}, "pen takes off, b or c, not 'a'"},
            {{"set", "pen", "c", "1"}, "unexpected '1' after 'set'"},
            {{"status", "now"}, "unexpected 'now' after 'status'"},
            {{}, "missing command; commands: status, get FEATURE, set FEATURE VALUE"},
            {{"reset"}, "unknown command 'reset'"},
            {{"--verbose", "status"}, "unknown option '--verbose'"},
            {{"--fault", "game_mode:write=EIO", "status"}, "--fault needs --simulate"},
            {{"--fault", "game_mode:write=EWHAT", "status"}, "bad fault 'game_mode:write=EWHAT'"},
            {{"status", "--library"}, "--library needs a value"},
            {{"--simulate", "status"}, "--root and --simulate exclude each other"},
    };
    for (const UsageError& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args) joined += "[" + arg + "]";
        SCOPED_TRACE(joined);
        RunResult result = run(c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("touchscreenctl: " + c.message, 0), 0u) << result.err;
        EXPECT_EQ(lineCount(result.err), 1u) << result.err;
        EXPECT_NE(result.err.find("(see --help)"), std::string::npos) << result.err;
    }
    EXPECT_EQ(totalOpens(), 0);
}

TEST(TouchscreenctlProgramTest, HelpNamesEveryFeatureAndTheExitStatus) {
    RunResult help = touchscreenctl({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const std::string& feature : kAllFeatures) {
        EXPECT_NE(help.out.find("  " + feature + " "), std::string::npos) << feature;
    }
    EXPECT_NE(help.out.find("Exit status: 0 success, 1"), std::string::npos);
}

TEST(TouchscreenctlProgramTest, UnloadableLibraryOrRootExitsOne) {
    RunResult library = touchscreenctl({"--library", "/nonexistent/impl.so", "status"});
    EXPECT_EQ(library.exitCode, 1);
    EXPECT_EQ(library.err.rfind("touchscreenctl: cannot load the HAL: ", 0), 0u) << library.err;
    RunResult root = touchscreenctl({"--root", "/nonexistent", "status"});
    EXPECT_EQ(root.exitCode, 1);
    EXPECT_EQ(root.err.rfind("touchscreenctl: cannot run in --root /nonexistent", 0), 0u)
            << root.err;
}

// --simulate makes its temporary directory under TMPDIR, which each test
// points at a directory of its own to see that nothing is left there.
class SimulateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_FUSE();
        char tmpl[] = "/tmp/touchscreenctl-simulate-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        tmp_ = tmpl;
    }

    void TearDown() override {
        if (tmp_.empty()) return;
        EXPECT_FALSE(mountedUnder(tmp_)) << "a stale mount under " << tmp_;
        EXPECT_TRUE(std::filesystem::is_empty(tmp_)) << "left behind in " << tmp_;
        std::error_code ignored;
        std::filesystem::remove_all(tmp_, ignored);
    }

    RunResult simulate(std::vector<std::string> args) {
        args.insert(args.begin(), "--simulate");
        return touchscreenctl(args, {"TMPDIR=" + tmp_});
    }

    std::string tmp_;
};

TEST_F(SimulateTest, FreshPanelShowsTheInitialStates) {
    RunResult status = simulate({"-q", "status"});
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_EQ(status.out,
              "double-gesture: off (code 0)\n"
              "big-palm: state 0 (code 0)\n"
              "edge-inhibition: state 0 (code 0)\n"
              "pen: off (code 0)\n"
              "edge-grid-zone: \"\"\n");
}

TEST_F(SimulateTest, InjectedFaultsReachTheHal) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
            {{"--fault", "game_mode:write=EIO", "set", "big-palm", "1"},
             "write_int failed to write proc/game_mode, errno = 5"},
            {{"--fault", "support_pen:open=13", "get", "pen"},
             "failed to open proc/support_pen, errno = 13"},
            {{"--fault", "edge_grid_zone:absent", "get", "edge-grid-zone"},
             "failed to open proc/edge_grid_zone, errno = 2"},
    };
    for (const auto& [args, line] : cases) {
        SCOPED_TRACE(line);
        RunResult result = simulate(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
    }
}

}  // namespace
