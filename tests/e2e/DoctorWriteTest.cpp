// touchscreenctl doctor --write: every node it changes is put back as it
// was, and "restored yes" is said only where that is proven; two runs never
// meet, and a signal waits until the nodes are back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DoctorOutput.h"
#include "PanelFixture.h"
#include "ProcessStatus.h"
#include "ToolFixtures.h"
#include "ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using ::touchpanel::Fault;
using ::touchpanel::FaultPoint;
using ::touchpanel::Node;

std::vector<std::string> doctorArgv(const std::string& root, const std::vector<std::string>& args) {
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.insert(argv.end(), {"-q", "--root", root, "doctor", "--write"});
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

RunResult writeDoctor(const std::string& root, const std::vector<std::string>& args = {}) {
    return runTool(doctorArgv(root, args), {});
}

class PlainRootWriteTest : public PlainNodesTest {
  protected:
    PlainRootWriteTest() : PlainNodesTest("touchscreenctl-write") {}
};

struct PlainText {
    std::string node;
    std::string text;
};

// Texts shorter than what the HAL writes, which a write without truncation
// left with the HAL's tail; a pen file holding the state rather than the
// command; a gesture file the HAL cannot read.
TEST_F(PlainRootWriteTest, EachFileComesBackToItsExactBytes) {
    const std::vector<PlainText> texts = {
            {"gesture_control", "?"}, {"game_mode", "1"},        {"panel_direction", "0"},
            {"support_pen", "0"},     {"edge_grid_zone", "0,0"},
    };
    for (const PlainText& t : texts) writeNode(t.node, t.text);
    RunResult table = writeDoctor(dir_);
    for (const PlainText& t : texts) {
        SCOPED_TRACE(t.node);
        EXPECT_EQ(fileText(node(t.node)), t.text);
        std::string block = nodeBlock(table.out, t.node);
        EXPECT_EQ(lineOf(block, "  restored "), "  restored yes, as a file: exact bytes") << block;
    }
    RunResult json = writeDoctor(dir_, {"--json"});
    nlohmann::json report = nlohmann::json::parse(json.out);
    for (const PlainText& t : texts) {
        SCOPED_TRACE(t.node);
        EXPECT_EQ(fileText(node(t.node)), t.text);
        const nlohmann::json& write = jsonNode(report, t.node).at("write");
        EXPECT_EQ(write.at("restored"), true);
        EXPECT_EQ(write.at("restoredBy"), "file");
    }
}

// A zone the HAL reads only the first 64 bytes of is saved and put back
// from doctor's own read; one longer than that read can hold is not
// touched at all, rather than cut.
TEST_F(PlainRootWriteTest, ALongZoneComesBackWholeOrIsNotTouched) {
    std::string zone;
    for (int i = 0; zone.size() < 100; ++i) zone += std::to_string(i) + ",";
    zone.resize(100);
    writeNode("edge_grid_zone", zone);
    RunResult table = writeDoctor(dir_);
    EXPECT_EQ(fileText(node("edge_grid_zone")), zone);
    std::string block = nodeBlock(table.out, "edge_grid_zone");
    EXPECT_EQ(lineOf(block, "  restored "), "  restored yes, as a file: exact bytes") << block;

    const std::string huge(5000, 'z');
    writeNode("edge_grid_zone", huge);
    table = writeDoctor(dir_);
    EXPECT_EQ(fileText(node("edge_grid_zone")), huge);
    block = nodeBlock(table.out, "edge_grid_zone");
    EXPECT_EQ(lineOf(block, "  write "),
              "  write    not tried: its text is longer than the 4096 bytes that doctor saves "
              "and puts back")
            << block;
}

class PanelWriteTest : public ToolOnPanelTest {};

TEST_F(PanelWriteTest, ARestoredDriverNodeSaysHow) {
    moveAwayFromTheStart();
    const std::vector<std::string> before = texts();
    RunResult table = writeDoctor(dir_);
    EXPECT_EQ(table.exitCode, 0) << table.out << table.err;
    EXPECT_EQ(texts(), before);
    for (const char* node : {"game_mode", "panel_direction", "support_pen", "edge_grid_zone"}) {
        SCOPED_TRACE(node);
        std::string block = nodeBlock(table.out, node);
        EXPECT_EQ(lineOf(block, "  restored "), "  restored yes, by rewriting its text") << block;
    }
    // The gesture node reads back words; the HAL's setter takes it back.
    std::string block = nodeBlock(table.out, "gesture_control");
    EXPECT_EQ(lineOf(block, "  restored "),
              "  restored yes, by setting its saved state through the HAL")
            << block;
}

TEST_F(PanelWriteTest, ALongZoneComesBackByteForByte) {
    std::string zone;
    for (int i = 0; zone.size() < 100; ++i) zone += std::to_string(i * 7) + ",";
    zone.resize(100);
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.insert(argv.end(), {"-q", "--root", dir_, "set", "edge-grid-zone", zone});
    ASSERT_EQ(runTool(argv, {}).exitCode, 0);
    ASSERT_EQ(panel_->text(Node::kGridZone), zone);
    RunResult table = writeDoctor(dir_);
    // Its one finding: the getter hands back only 64 of its 100 bytes.
    EXPECT_EQ(table.exitCode, 1) << table.out << table.err;
    EXPECT_EQ(panel_->text(Node::kGridZone), zone);
    std::string block = nodeBlock(table.out, "edge_grid_zone");
    EXPECT_EQ(tableFindings(block),
              "  finding  the zone is 100 bytes, and the HAL's getter hands back at most 64, so a "
              "caller cannot tell it whole\n"
              "    fix    the driver must report a zone shorter than 64 bytes\n")
            << block;
    EXPECT_EQ(lineOf(block, "  restored "), "  restored yes, by rewriting its text") << block;
}

struct Unprovable {
    const char* name;
    Fault fault;
    std::string node;
    std::string lastWrite;  // what the finding names as the last write that took
    std::string after;      // what the node holds once the fault is gone
};

// A text that does not follow writes cannot show that the node is back:
// doctor must say so and what it wrote last, and still do its best.
TEST_F(PanelWriteTest, ARestoreItsTextCannotShowIsNotCalledYes) {
    const std::vector<Unprovable> cases = {
            {"big-palm reads garbage", tableFault(Node::kBigPalm, FaultPoint::kText, 0, "garbage"),
             "game_mode", "\"2\"", "2\n"},
            {"the pen always reads 1", tableFault(Node::kPen, FaultPoint::kText, 0, "1"),
             "support_pen", "\"c\"", "1,1"},
            // The pen was off: its setter puts it off again, though the text
            // cannot show it.
            {"the pen always reads 0", tableFault(Node::kPen, FaultPoint::kText, 0, "0"),
             "support_pen", "\"off\", its saved state, through the HAL", "0,0"},
            {"the gesture always reads enable",
             tableFault(Node::kGesture, FaultPoint::kText, 0, "enable\n"), "gesture_control",
             "\"on\", its saved state, through the HAL", "enable\n"},
    };
    for (const Unprovable& c : cases) {
        SCOPED_TRACE(c.name);
        panel_->clearFaults();
        panel_->setFault(c.fault);
        RunResult table = writeDoctor(dir_);
        EXPECT_EQ(table.exitCode, 1) << table.out << table.err;
        std::string block = nodeBlock(table.out, c.node);
        const std::string why =
                "its text does not follow writes, so it cannot show that the node is back; the "
                "last write it took was " +
                c.lastWrite;
        EXPECT_EQ(lineOf(block, "  restored "), "  restored cannot verify: " + why) << block;
        EXPECT_NE(block.find("  finding  cannot verify that it is back: " + why + "\n"),
                  std::string::npos)
                << block;
        nlohmann::json report = nlohmann::json::parse(writeDoctor(dir_, {"--json"}).out);
        const nlohmann::json& write = jsonNode(report, c.node).at("write");
        EXPECT_TRUE(write.at("restored").is_null()) << write;
        EXPECT_EQ(write.at("restoreProblem"), why);
        panel_->clearFaults();
        EXPECT_EQ(panel_->text(c.fault.node), c.after);
    }
}

TEST_F(PanelWriteTest, ANodeThatCannotBeOpenedReadWriteIsNotWritten) {
    panel_->setFault(Node::kBigPalm, FaultPoint::kReadOnly);
    RunResult table = writeDoctor(dir_);
    std::string block = nodeBlock(table.out, "game_mode");
    EXPECT_EQ(lineOf(block, "  write "),
              "  write    not tried: the node cannot be opened read-write")
            << block;
    EXPECT_EQ(lineOf(block, "  restored "), "") << block;
    nlohmann::json report = nlohmann::json::parse(writeDoctor(dir_, {"--json"}).out);
    EXPECT_EQ(jsonNode(report, "game_mode").at("write").at("tried"), false);
}

// Another writer's lock on the nodes' folder, held here, refuses doctor
// --write before it looks at a node; doctor without --write does not need it.
TEST_F(PanelWriteTest, ARunRefusesWhileAnotherHoldsTheRootsLock) {
    int root = open((dir_ + "/proc").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    ASSERT_EQ(flock(root, LOCK_EX | LOCK_NB), 0);
    int opens = panel_->opens(Node::kBigPalm);
    RunResult refused = writeDoctor(dir_);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "touchscreenctl: cannot run doctor --write: another doctor --write, set or "
              "restore writes the nodes in " +
                      fs::canonical(dir_).string() +
                      "/proc; run it again once that one has ended\n");
    EXPECT_EQ(panel_->opens(Node::kBigPalm), opens);
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.insert(argv.end(), {"-q", "--root", dir_, "doctor"});
    EXPECT_EQ(runTool(argv, {}).exitCode, 0);
    close(root);
    EXPECT_EQ(writeDoctor(dir_).exitCode, 0);
}

TEST_F(PanelWriteTest, TwoRunsAtOnceLeaveEveryNodeAsItWas) {
    moveAwayFromTheStart();
    const std::vector<std::string> before = texts();
    const std::string refusal =
            "touchscreenctl: cannot run doctor --write: another doctor --write, set or "
            "restore writes the nodes in " +
            fs::canonical(dir_).string() + "/proc; run it again once that one has ended\n";
    int refused = 0;
    for (int round = 0; round < 20; ++round) {
        int refusedNow = 0;
        SCOPED_TRACE(round);
        ToolProcess first(doctorArgv(dir_, {}), {});
        ToolProcess second(doctorArgv(dir_, {}), {});
        ASSERT_TRUE(first.wait(20));
        ASSERT_TRUE(second.wait(20));
        for (const ToolProcess* run : {&first, &second}) {
            if (run->exitCode() == 0) continue;
            EXPECT_EQ(run->exitCode(), 1);
            EXPECT_EQ(run->err(), refusal);
            ++refusedNow;
        }
        EXPECT_LE(refusedNow, 1) << "both runs refused";
        refused += refusedNow;
        EXPECT_EQ(texts(), before);
    }
    RecordProperty("refused", refused);
}

struct HeldSignal {
    int number;
    const char* name;
};

// Sent while the tool has it blocked for a round trip: the node goes back,
// then the mask as it was comes back and the signal ends the tool.
TEST_F(PanelWriteTest, ASignalHeldDuringTheRoundTripEndsTheToolOnceTheNodeIsBack) {
    if (commandFor(TOUCHSCREENCTL_PATH).size() > 1) {
        GTEST_SKIP() << "an emulator's signal mask is not the tool's";
    }
    // SIGQUIT would dump a core into the root.
    rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    moveAwayFromTheStart();
    const std::vector<std::string> before = texts();
    const HeldSignal signals[] = {
            {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};
    for (const HeldSignal& sig : signals) {
        SCOPED_TRACE(sig.name);
        bool seenHeld = false;
        for (int run = 0; run < 50 && !seenHeld; ++run) {
            ToolProcess tool(doctorArgv(dir_, {}), {});
            ProcessStatus status(tool.pid());
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            do {
                status.read();
            } while (!status.ended() && !status.has("SigBlk", sig.number) &&
                     std::chrono::steady_clock::now() < deadline);
            tool.signal(sig.number);
            status.read();
            seenHeld = status.has("SigBlk", sig.number) && status.has("ShdPnd", sig.number);
            ASSERT_TRUE(tool.wait(20)) << "did not end";
            // A run the signal missed, since it was over, shows nothing.
            if (seenHeld) {
                EXPECT_EQ(tool.termSignal(), sig.number) << "exit " << tool.exitCode();
            }
            EXPECT_EQ(texts(), before);
        }
        EXPECT_TRUE(seenHeld) << "never caught the tool holding it";
    }
}

}  // namespace
