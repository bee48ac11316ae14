// touchscreenctl run as a program: against a panel this process serves, and
// with --simulate against one of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FeatureTable.h"
#include "PanelFixture.h"
#include "ToolProcess.h"

namespace {

using ::touchpanel::FaultPoint;
using ::touchpanel::Node;

// Filled once from the HAL's own feature table, in the table's row order. Tests below use its size
// as the expected number of status rows and its index to pair a name with a row of output, so a
// feature added to the table changes what they expect.
const std::vector<std::string> kAllFeatures = [] {
    std::vector<std::string> names;
    for (const auto& row : ::vendor::orvane::hardware::touchscreen::features::kFeatureRows) {
        names.push_back(row.name);
    }
    return names;
}();

// Runs the tool to its end with the arguments placed after whatever commandFor puts first. It adds
// no --root and no --simulate: callers that want a panel must name one, while --help, --version
// and the start-up failures need none.
RunResult touchscreenctl(const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, "", env);
}

// The panel is served from the test's own process and the tool runs as a child that reaches it
// through dir_. A test can therefore plant faults and read node texts on panel_ directly, without
// trusting what the tool prints about them.
class TouchscreenctlTest : public PanelTest {
  protected:
    // Puts --root in front, so args may begin with further tool options or with the command. It
    // also means that passing --simulate through here gives the tool both options, which the usage
    // test relies on.
    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--root", dir_});
        return touchscreenctl(args);
    }

    // Sums the panel's open counters over its nodes. Zero means that no run since the counters
    // began got as far as opening one, which an unchanged text alone could not show.
    int totalOpens() const {
        int opens = 0;
        for (size_t i = 0; i < touchpanel::kNodeCount; ++i) opens += panel_->opens(Node(i));
        return opens;
    }
};

// One round trip: set holds the feature and the value, and its first element is used again for the
// get. nodeText is the exact content expected in the node, final newline included or absent.
struct SetAndGet {
    std::vector<std::string> set;
    std::string setOut;
    Node node;
    std::string nodeText;
    std::string getOut;
};

TEST_F(TouchscreenctlTest, SetsEveryFeatureAndReadsItBack) {
    // One panel serves the cases in turn, so "off" after "on" proves a real change and not just
    // the initial state. The switch and the integers are stored with a newline, the pen and the
    // zone without. "+1" is echoed as typed but stored as "1". Pen c and b store "1,1" and "1,0",
    // yet both read back as on (code 1), so only the node text tells them apart.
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
        // Looks at the panel's side before the get, so that a set and a get which were wrong in
        // the same way could not hide each other.
        EXPECT_EQ(panel_->text(c.node), c.nodeText);
        RunResult get = run({"get", c.set[0]});
        EXPECT_EQ(get.exitCode, 0) << get.err;
        EXPECT_EQ(get.out, c.getOut);
    }
}

TEST_F(TouchscreenctlTest, StatusDecodesAllFiveAndShowsTheHalsLog) {
    // Moves one feature off its initial state, so that the status below has a row that can only
    // come from reading the node. It must succeed for the rest to mean anything, hence the ASSERT.
    ASSERT_EQ(run({"-q", "set", "edge-inhibition", "2"}).exitCode, 0);
    RunResult status = run({"status"});
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_EQ(status.out,
              "double-gesture: off (code 0)\n"
              "big-palm: state 0 (code 0)\n"
              "edge-inhibition: state 2 (code 2)\n"
              "pen: off (code 0)\n"
              "edge-grid-zone: \"\"\n");
    // This status runs without -q, so the HAL's log goes to stderr while the decoded rows stay
    // alone on stdout, where they are compared whole.
    EXPECT_NE(status.err.find("success to read proc/panel_direction, value 2"), std::string::npos)
            << status.err;
}

// A command and the fault it meets. When err is 0 the point is ignored. A failed set leaves out
// empty, while a failed get still prints a row with its unreadable state there.
struct HalFailure {
    std::vector<std::string> args;
    Node node;
    FaultPoint point;
    int err;  // 0: no fault, the driver itself refuses
    std::string out;
    std::string error;  // the tool's own line, the HAL's reason in it
};

// With -q the log is hidden, yet the tool's own line still says why.
TEST_F(TouchscreenctlTest, HalFailuresExitOneAndSayWhyEvenWhenQuiet) {
    // The first two cases plant nothing: the values 7 and -1 are valid integers, so they pass the
    // tool's parser and the node itself refuses them with EINVAL. The rest cover a missing node
    // and failures of open, read and write. The reason after the colon is the HAL's log text word
    // for word, which is why a failed pen write speaks of edge_gridzone.
    const std::vector<HalFailure> cases = {
            {{"set", "big-palm", "7"},
             Node::kBigPalm,
             FaultPoint::kOpen,
             0,
             "",
             "cannot set big-palm to 7: write_int failed to write proc/game_mode, errno = 22 "
             "(EINVAL: Invalid argument)"},
            {{"set", "edge-inhibition", "-1"},
             Node::kEdgeInhibition,
             FaultPoint::kOpen,
             0,
             "",
             "cannot set edge-inhibition to -1: write_int failed to write proc/panel_direction, "
             "errno = 22 (EINVAL: Invalid argument)"},
            {{"set", "double-gesture", "on"},
             Node::kGesture,
             FaultPoint::kAbsent,
             ENOENT,
             "",
             "cannot set double-gesture to on: write_int failed to open proc/gesture_control, "
             "errno = 2 (ENOENT: No such file or directory)"},
            // The pen's notice is an error line too; the failure comes after it.
            {{"set", "pen", "c"},
             Node::kPen,
             FaultPoint::kWrite,
             EIO,
             "",
             "cannot set pen to c: edge_gridzone failed to write proc/support_pen, errno = 5 "
             "(EIO: Input/output error)"},
            {{"get", "big-palm"},
             Node::kBigPalm,
             FaultPoint::kRead,
             EACCES,
             "big-palm: unreadable (code -2)\n",
             "cannot get big-palm: failed to read proc/game_mode, errno = 13 "
             "(EACCES: Permission denied)"},
            {{"get", "edge-grid-zone"},
             Node::kGridZone,
             FaultPoint::kOpen,
             EIO,
             "edge-grid-zone: unreadable \"fail to getEdgeGridZone\"\n",
             "cannot get edge-grid-zone: failed to open proc/edge_grid_zone, errno = 5 "
             "(EIO: Input/output error)"},
            {{"set", "edge-grid-zone", "1,2"},
             Node::kGridZone,
             FaultPoint::kWrite,
             ENOSPC,
             "",
             "cannot set edge-grid-zone to \"1,2\": edge_gridzone failed to write "
             "proc/edge_grid_zone, errno = 28 (ENOSPC: No space left on device)"},
    };
    for (const HalFailure& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // The panel outlives each case, so the fault of the case before has to go first, or it
        // would still be in force for this one.
        panel_->clearFaults();
        if (c.err != 0) panel_->setFault(c.node, c.point, c.err);
        std::vector<std::string> quiet = c.args;
        quiet.insert(quiet.begin(), "-q");
        RunResult result = run(quiet);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, c.out);
        // Compared whole and not searched, because this also proves that -q kept the HAL's log
        // lines out of stderr.
        EXPECT_EQ(result.err, "touchscreenctl: " + c.error + "\n");
    }
}

// A text that reads fine but gives no state: the HAL logged no error, so the
// tool says what it made of the node.
TEST_F(TouchscreenctlTest, TextWithoutAStateSaysWhichNode) {
    struct Case {
        Node node;
        const char* text;
        const char* feature;
        const char* out;
        const char* error;
    };
    // The two texts fail differently. "maybe" is no known word and gives code -1, unrecognised.
    // "-1" parses as a number, but a negative one counts as a failed read, so it shows as code -2,
    // the same as a node that cannot be read. Only the error line tells that case from a real read
    // error.
    const Case cases[] = {
            {Node::kGesture, "maybe\n", "double-gesture", "double-gesture: unrecognised (code -1)\n",
             "the HAL does not recognise the text of proc/gesture_control"},
            {Node::kBigPalm, "-1\n", "big-palm", "big-palm: unreadable (code -2)\n",
             "the HAL read a negative number from proc/game_mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feature);
        panel_->clearFaults();
        // A text fault makes the node read as the given text. Its errno is 0 since the read itself
        // succeeds.
        panel_->setFault({c.node, FaultPoint::kText, 0, c.text});
        RunResult result = run({"-q", "get", c.feature});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err,
                  std::string("touchscreenctl: cannot get ") + c.feature + ": " + c.error + "\n");
    }
}

// liblog's own host logger left one or two empty lines after each.
TEST_F(TouchscreenctlTest, LogLinesAreOneCleanLineEachWithThePriority) {
    RunResult result = run({"set", "big-palm", "7"});
    // Without -q the same failure appears twice: first as the HAL's log line with its priority
    // letter, then as the tool's own line, which adds the errno's name and meaning.
    EXPECT_EQ(result.err,
              "E: write_int failed to write proc/game_mode, errno = 22\n"
              "touchscreenctl: cannot set big-palm to 7: write_int failed to write "
              "proc/game_mode, errno = 22 (EINVAL: Invalid argument)\n");
    RunResult status = run({"status"});
    // A status that succeeds logs one line per feature read, so the count of lines equals the
    // count of features. A blank line after any of them would raise it.
    EXPECT_EQ(lineCount(status.err), kAllFeatures.size()) << status.err;
    EXPECT_EQ(status.err.find("\n\n"), std::string::npos) << status.err;
    // The node's text ends in a newline, which the log shows as a backslash and an n. The real
    // newline after it ends the log line.
    EXPECT_EQ(status.err.rfind("I: success to read proc/gesture_control, value disable\\n\n", 0), 0u)
            << status.err;
    // -v adds the time, the pid and the tid before the priority.
    RunResult verbose = run({"-v", "get", "big-palm"});
    // In the raw string, \\n matches the escaped newline of the node's text and \n the end of the
    // line. regex_match has to cover the whole of stderr, so one extra character or line before or
    // after fails it.
    std::regex timed(R"(\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} +\d+ +\d+ I: success to read )"
                     R"(proc/game_mode, value 0\\n\n)");
    EXPECT_TRUE(std::regex_match(verbose.err, timed)) << verbose.err;
}

TEST_F(TouchscreenctlTest, StatusReportsEveryFeatureEvenWhenOneFails) {
    // No errno is given for an absent node: the HAL then sees ENOENT, as the expected error line
    // shows.
    panel_->setFault(Node::kPen, FaultPoint::kAbsent);
    RunResult status = run({"-q", "status"});
    EXPECT_EQ(status.exitCode, 1);
    // The failed pen keeps its row, so the row count stays that of the feature table and the
    // features after it are still reported. The exit status alone turns to 1.
    EXPECT_EQ(lineCount(status.out), kAllFeatures.size()) << status.out;
    EXPECT_NE(status.out.find("pen: unreadable (code -2)\n"), std::string::npos) << status.out;
    EXPECT_EQ(status.err,
              "touchscreenctl: cannot get pen: failed to open proc/support_pen, errno = 2 "
              "(ENOENT: No such file or directory)\n");
}

TEST_F(TouchscreenctlTest, QuietHidesTheLogOnly) {
    // A get that succeeds has nothing but log lines for stderr, so with the long form of -q it
    // must be empty.
    RunResult get = run({"--quiet", "get", "big-palm"});
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.err, "");
}

// Tool options before the command, the command's own after it, and "--"
// ends both, so that a value may look like an option.
TEST_F(TouchscreenctlTest, OptionsGoByTheirPlace) {
    // Arguments, and the zone text they must leave in the node. In "-- --" the first ends the
    // options and the second is the value. After set FEATURE, even --json, an option of other
    // commands, is taken as the value. A "--" before the command ends the tool's options only, and
    // the -v after the feature is still the value.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
            {{"-q", "set", "edge-grid-zone", "--", "-q"}, "-q"},
            {{"-q", "set", "edge-grid-zone", "-q"}, "-q"},
            {{"-q", "set", "edge-grid-zone", "--", "--"}, "--"},
            {{"-q", "set", "edge-grid-zone", "--json"}, "--json"},
            {{"-q", "--", "set", "edge-grid-zone", "-v"}, "-v"},
    };
    for (const auto& [args, zone] : cases) {
        SCOPED_TRACE(zone);
        RunResult result = run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(panel_->text(Node::kGridZone), zone);
    }
    // A negative number after the command is still a value.
    RunResult negative = run({"-q", "set", "edge-inhibition", "-1"});
    // The value was accepted if the error is about setting it: a parser that took -1 for an option
    // would have answered with a usage error instead.
    EXPECT_EQ(negative.err.rfind("touchscreenctl: cannot set edge-inhibition to -1: ", 0), 0u)
            << negative.err;
    RunResult json = run({"-q", "get", "big-palm", "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{\"features\": [", 0), 0u) << json.out;
    // get takes --json on either side of its feature. Nothing is set between the two runs, so
    // their output must be identical.
    EXPECT_EQ(run({"-q", "get", "--json", "big-palm"}).out, json.out);
}

// FUSE never sees a write of nothing; the HAL truthfully reports success.
TEST_F(TouchscreenctlTest, EmptyZoneOnTheSimulatedPanelSaysItKeepsItsZone) {
    // Gives the node a zone to keep. Starting from an empty one, an ignored write and a successful
    // one would look the same.
    ASSERT_EQ(run({"-q", "set", "edge-grid-zone", "1,2"}).exitCode, 0);
    RunResult result = run({"-q", "set", "edge-grid-zone", ""});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The run counts as a success, since the HAL reported one, so the note goes to stdout below
    // the normal line and not to stderr as an error.
    EXPECT_EQ(result.out,
              "set edge-grid-zone to \"\"\n"
              "note: an empty write never reaches a FUSE file system such as the simulated "
              "panel, so its zone is unchanged\n");
    EXPECT_EQ(panel_->text(Node::kGridZone), "1,2");
}

TEST_F(TouchscreenctlTest, JsonCarriesWhatTheTableShows) {
    // One feature has to fail so that the comparison also covers a nonzero exit status, an error
    // line and a negative code.
    panel_->setFault(Node::kPen, FaultPoint::kAbsent);
    // The zone holds what an encoder could get wrong: a quote, a backslash, a newline, a control
    // byte and two bytes above 0x7f.
    ASSERT_EQ(run({"-q", "set", "edge-grid-zone", "a\"b\\\n\x01\xc3\xa9"}).exitCode, 0);
    ASSERT_EQ(run({"-q", "set", "big-palm", "2"}).exitCode, 0);
    RunResult table = run({"-q", "status"});
    RunResult json = run({"-q", "status", "--json"});
    EXPECT_EQ(json.exitCode, table.exitCode);
    EXPECT_EQ(json.err, table.err);
    nlohmann::json parsed = nlohmann::json::parse(json.out);
    const auto& features = parsed.at("features");
    // Must stop the test on a mismatch, because the loop below uses the same index in features,
    // kAllFeatures and codes.
    ASSERT_EQ(features.size(), kAllFeatures.size());
    // Node and code in the order of the feature table. The pen has -2 from its planted fault,
    // big-palm has the 2 set above, and the zone has 0 because its text could be read.
    const std::vector<std::pair<std::string, int>> codes = {
            {"proc/gesture_control", 0}, {"proc/game_mode", 2},      {"proc/panel_direction", 0},
            {"proc/support_pen", -2},    {"proc/edge_grid_zone", 0},
    };
    // The table prints one line per feature in the same order as the JSON, so the two are walked
    // in step. The newline inside the zone is escaped there and does not split its row.
    std::istringstream lines(table.out);
    for (size_t i = 0; i < features.size(); ++i) {
        const auto& feature = features[i];
        SCOPED_TRACE(kAllFeatures[i]);
        EXPECT_EQ(feature.at("name"), kAllFeatures[i]);
        EXPECT_EQ(feature.at("node"), codes[i].first);
        EXPECT_EQ(feature.at("code"), codes[i].second);
        std::string line;
        std::getline(lines, line);
        if (kAllFeatures[i] == "edge-grid-zone") {
            // Bytes above 0x7f come out as the code points of the same number: the bytes c3 a9
            // become the two characters U+00C3 and U+00A9, not the one character they spell in
            // UTF-8. A reader can so recover the node's exact bytes, even when they are not valid
            // UTF-8.
            EXPECT_EQ(feature.at("text"), "a\"b\\\n\x01\u00c3\u00a9");
            EXPECT_EQ(feature.at("meaning"), "zone text");
        } else {
            EXPECT_FALSE(feature.contains("text"));
            std::string meaning = feature.at("meaning");
            // Rebuilds the table's row from the JSON fields. For the pen, meaning "unreadable" and
            // code -2 give "pen: unreadable (code -2)".
            EXPECT_EQ(line, kAllFeatures[i] + ": " + meaning + " (code " +
                                    std::to_string(feature.at("code").get<int>()) + ")");
        }
    }
    nlohmann::json one = nlohmann::json::parse(run({"-q", "get", "pen", "--json"}).out);
    ASSERT_EQ(one.at("features").size(), 1u);
    // Index 3 is the pen's place in the table. A get of one feature must give the same object that
    // status gives for it.
    EXPECT_EQ(one.at("features")[0], features[3]);
}

// The arguments and how the error line goes on after "touchscreenctl: ". Only that start is
// compared, since a hint about --help follows.
struct UsageError {
    std::vector<std::string> args;
    std::string message;
};

TEST_F(TouchscreenctlTest, UsageErrorsExitTwoWithOneLineAndTouchNoNode) {
    const std::string features =
            "features: double-gesture, big-palm, edge-inhibition, pen, edge-grid-zone";
    // The integers sit just outside the 32-bit range: 2147483648 is one above the largest and
    // -2147483649 one below the smallest, while the twenty nines would not fit 64 bits either. A
    // malformed fault is reported as such even though --simulate is missing too. The --simulate
    // case clashes with the --root that run() adds.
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
            {{"set", "pen", "c", "1"},
             "'set pen' takes one VALUE, not 'c' and '1'; quote a value with spaces: set pen "
             "'c 1'"},
            {{"status", "now"}, "unexpected 'now' after 'status'"},
            {{},
             "missing command; commands: status, get FEATURE, set FEATURE VALUE, set FEATURE "
             "--file FILE, doctor, restore NODE=TEXT..."},
            {{"reset"}, "unknown command 'reset'"},
            {{"--loud", "status"}, "unknown option '--loud'"},
            {{"--fault", "game_mode:write=EIO", "status"}, "--fault needs --simulate"},
            {{"--fault", "game_mode:write=EWHAT", "status"}, "bad fault 'game_mode:write=EWHAT'"},
            {{"--library"}, "--library needs a value"},
            {{"--library", "", "status"}, "--library needs a path, not an empty text"},
            {{"--simulate", "status"}, "--root and --simulate exclude each other"},
            {{"status", "-q"},
             "unknown option '-q' for 'status'; its options: --json (the tool's options come "
             "before the command)"},
            {{"get", "--write", "pen"}, "unknown option '--write' for 'get'; its options: --json"},
            {{"doctor", "--fix"},
             "unknown option '--fix' for 'doctor'; its options: --json, --write"},
            {{"doctor", "now"}, "unexpected 'now' after 'doctor'"},
            {{"--version", "status"}, "unexpected 'status' after --version"},
    };
    for (const UsageError& c : cases) {
        // Brackets around each argument keep an empty one, or one with a leading space, visible in
        // the trace: [set][big-palm][ 1].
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
    // Checked once after the loop, as the counters add up over the runs: a single open by any of
    // the rejected commands would show.
    EXPECT_EQ(totalOpens(), 0);
}

TEST(TouchscreenctlProgramTest, HelpNamesEveryFeatureAndTheExitStatus) {
    RunResult help = touchscreenctl({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const std::string& feature : kAllFeatures) {
        // The two spaces before and the one after tie the match to the feature's entry in the
        // list. A bare "pen" would also be found inside "open".
        EXPECT_NE(help.out.find("  " + feature + " "), std::string::npos) << feature;
    }
    EXPECT_NE(help.out.find("Exit status: 0 success"), std::string::npos);
    EXPECT_NE(help.out.find("  doctor [--json] [--write]"), std::string::npos);
    // Every fault the panel takes, from the panel's own table.
    EXPECT_NE(help.out.find("\nFaults (--fault FAULT):\n" + touchpanel::faultHelp("  ")),
              std::string::npos)
            << help.out;
    // Spelled out here because the check above compares the help with text from the panel's own
    // function, and would still pass if an entry vanished from both.
    EXPECT_NE(help.out.find("  NODE:open-read=ERRNO  opens for reading only fail\n"),
              std::string::npos)
            << help.out;
}

TEST(TouchscreenctlProgramTest, VersionNamesTheToolTheInterfaceAndTheLibrary) {
    RunResult version = touchscreenctl({"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    // The library's path is shown although no --library was given, so this also pins the default
    // that the tool loads.
    EXPECT_EQ(version.out,
              "touchscreenctl 1.1\n"
              "interface vendor.orvane.hardware.touchscreen@1.0::ITouchscreen\n"
              "library " TOUCHSCREEN_IMPL_PATH "\n");
}

// Resolved before the tool changes into --root, where it would name nothing.
TEST(TouchscreenctlProgramTest, RelativeLibraryIsTakenFromWhereTheToolRan) {
    std::filesystem::path impl = TOUCHSCREEN_IMPL_PATH;
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    // Only the library's file name is given, and the tool is started in the library's directory.
    // The --root does not exist, yet --version must succeed: it resolves and names the library
    // without entering the root.
    argv.insert(argv.end(),
                {"--library", impl.filename().string(), "--root", "/nonexistent-dir", "--version"});
    RunResult relative = runProgram(argv, impl.parent_path().string());
    EXPECT_EQ(relative.exitCode, 0) << relative.err;
    EXPECT_NE(relative.out.find("library " TOUCHSCREEN_IMPL_PATH "\n"), std::string::npos)
            << relative.out;
    // The same with a run that really loads the library after leaving its starting directory. The
    // path now has a directory part, so the tool starts one level higher, and the library has to
    // lie in a directory called service.
    argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.insert(argv.end(),
                {"--library", "service/" + impl.filename().string(), "--simulate", "-q", "status"});
    std::filesystem::path buildDir = impl.parent_path().parent_path();
    // A nonempty text says why FUSE cannot be used here. The test then ends early and keeps the
    // result of the first half, which needs no panel.
    if (!touchpanel::SimulatedPanel::fuseProblem().empty()) return;
    RunResult status = runProgram(argv, buildDir.string());
    EXPECT_EQ(status.exitCode, 0) << status.err;
}

// A full disk or a reader that went away is a failure, not success.
TEST(TouchscreenctlProgramTest, OutputThatCannotBeWrittenExitsOne) {
    // Opening /dev/full works, but writes to it fail with ENOSPC, which stands in for a full disk.
    int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.push_back("--help");
    SpawnOptions toFull;
    toFull.stdoutFd = full;
    RunResult onFull = runTool(argv, toFull);
    close(full);
    EXPECT_EQ(onFull.exitCode, 1);
    EXPECT_EQ(onFull.err,
              "touchscreenctl: cannot write the output: errno = 28 (ENOSPC: No space left on "
              "device)\n");

    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // The reading end is closed before the tool starts, so its first write finds no reader,
    // whatever the timing. Such a write also raises SIGPIPE, which would end a process that leaves
    // it at its default: exit status 1 with an error line shows that the tool outlives it.
    close(ends[0]);
    SpawnOptions toClosed;
    toClosed.stdoutFd = ends[1];
    RunResult onClosed = runTool(argv, toClosed);
    close(ends[1]);
    EXPECT_EQ(onClosed.exitCode, 1);
    EXPECT_EQ(onClosed.err,
              "touchscreenctl: cannot write the output: errno = 32 (EPIPE: Broken pipe)\n");
}

TEST(TouchscreenctlProgramTest, UnloadableLibraryOrRootExitsOne) {
    RunResult library = touchscreenctl({"--library", "/nonexistent/impl.so", "status"});
    EXPECT_EQ(library.exitCode, 1);
    // Only the start is compared for these two failures, as the reason after it is not the test's
    // concern.
    EXPECT_EQ(library.err.rfind("touchscreenctl: cannot load the HAL: ", 0), 0u) << library.err;
    RunResult root = touchscreenctl({"--root", "/nonexistent", "status"});
    EXPECT_EQ(root.exitCode, 1);
    EXPECT_EQ(root.err.rfind("touchscreenctl: cannot run in --root /nonexistent", 0), 0u)
            << root.err;
}

// What the command line names reaches the tool's error lines escaped, as
// node texts are: no ESC, BEL, CSI (0x9b) or newline gets to the terminal.
TEST(TouchscreenctlProgramTest, ErrorLinesEscapeWhatTheCommandLineNamed) {
    struct Case {
        std::vector<std::string> args;
        std::string errStart;
    };
    // The 0x9b case is split into two literals because a hex escape takes in every hex digit that
    // follows: "\x9b2" would be read as one escape with three digits. The other escapes are
    // followed by a character that is no hex digit.
    const Case cases[] = {
            {{"set", "no\x1b[2Jsuch", "1"}, "touchscreenctl: unknown feature 'no\\x1b[2Jsuch'"},
            {{"--root", "/no\x07where\x0a", "status"},
             "touchscreenctl: cannot run in --root /no\\x07where\\n: "},
            {{"set", "big-palm",
              "1\x9b"
              "2"},
             "touchscreenctl: big-palm takes a 32-bit integer, not '1\\x9b2'"},
            {{"--library", "/x\x1by", "status"}, "touchscreenctl: cannot load the HAL: /x\\x1by: "},
            {{"--simulate", "--fault", "game_mode:\x1bq", "status"},
             "touchscreenctl: bad fault 'game_mode:\\x1bq'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errStart);
        RunResult run = touchscreenctl(c.args);
        // The cases end with different statuses, 2 for a usage error and 1 for a root or library
        // that fails, so only success is ruled out here.
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
        // Drops the newline that ends the line, so that a newline found by the search below can
        // only be one that came in unescaped.
        std::string line = run.err.substr(0, run.err.size() - 1);
        EXPECT_EQ(line.find_first_of("\x1b\x07\n\x9b"), std::string::npos) << run.err;
    }
}

// --simulate makes its temporary directory under TMPDIR, which each test
// points at a directory of its own to see that nothing is left there.
class SimulateTest : public TempDirTest {
  protected:
    SimulateTest() : TempDirTest("touchscreenctl-simulate") {}

    // The FUSE check comes first, so where FUSE is missing no directory is made and dir_ stays
    // empty for TearDown to see.
    void SetUp() override {
        REQUIRE_FUSE();
        ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    }

    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp failed or skipped the test. Without a
        // directory there is nothing to check, and is_empty would throw on an empty path.
        if (dir_.empty()) return;
        EXPECT_FALSE(mountedUnder(dir_)) << "a stale mount under " << dir_;
        EXPECT_TRUE(std::filesystem::is_empty(dir_)) << "left behind in " << dir_;
        // Comes last, since the checks above need the directory as the tool left it.
        TempDirTest::TearDown();
    }

    // Each call starts a tool with a panel of its own, so nothing set or broken in one call is
    // seen by the next. The faults and options go after --simulate in args.
    RunResult simulate(std::vector<std::string> args) {
        args.insert(args.begin(), "--simulate");
        return touchscreenctl(args, {"TMPDIR=" + dir_});
    }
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
    // An errno may be given by name, as EIO, or by number, as 13. An absent node takes none and
    // shows as errno 2.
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
        // Searched for and not compared whole: without -q, stderr holds the HAL's log lines as
        // well as the tool's own.
        EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
    }
}

TEST_F(SimulateTest, DoctorFindsTheInjectedFaults) {
    // The control run: an unspoiled panel must give exit status 0 even with the write checks on,
    // or the findings below could not be put down to the faults.
    RunResult clean = simulate({"-q", "doctor", "--write"});
    EXPECT_EQ(clean.exitCode, 0) << clean.out << clean.err;
    RunResult faulty = simulate({"-q", "--fault", "game_mode:inaccessible", "--fault",
                                 "support_pen:text=2", "doctor", "--json"});
    EXPECT_EQ(faulty.exitCode, 1) << faulty.err;
    nlohmann::json report = nlohmann::json::parse(faulty.out);
    std::vector<std::string> troubled;
    for (const auto& node : report.at("nodes")) {
        if (!node.at("findings").empty()) troubled.push_back(node.at("node"));
    }
    // Comparing the whole list also proves that the nodes without a fault have no findings, and
    // that the report keeps the panel's order.
    EXPECT_EQ(troubled, (std::vector<std::string>{"proc/game_mode", "proc/support_pen"}));
}

}  // namespace
