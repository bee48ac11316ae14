/*
 * Drives the integer-valued setters and getters of the touchscreen HAL against node files, and
 * checks both the returned value and the exact log lines. A test prepares a node by name, calls
 * the HAL, then compares the result, the file's bytes where something was written, and what
 * logcapture::take() hands back. Setters report plain success or failure. Getters answer a state
 * number from 0 up, -1 for text or a number that is no known state, and -2 for a node that counts
 * as unreadable. Log lines are matched in order and in full, so the order of the HAL calls inside
 * a test matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utils/StrongPointer.h>

#include <string>

#include "LogCapture.h"
#include "NodeDir.h"
#include "NodePaths.h"
#include "Touchscreen.h"

using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;
using ::android::sp;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class IntegerFeaturesTest : public NodeDirTest {
  protected:
    // Built along with the fixture, before a test body runs. A path variable that a test reassigns
    // afterwards still takes effect, because the HAL looks it up at each call.
    sp<Touchscreen> hal_ = new Touchscreen();
};

TEST_F(IntegerFeaturesTest, SettersWriteTheNumberAndReportSuccess) {
    struct Case {
        const char* nodeName;
        // Wrapping each call lets one table hold setters whose parameters differ, bool for the
        // gesture and an integer for the others.
        std::function<Return<bool>(Touchscreen&)> set;
        const char* written;
    };
    const Case cases[] = {
            {"gesture_control", [](Touchscreen& t) { return t.setDoubleGesture(true); }, "1\n"},
            {"gesture_control", [](Touchscreen& t) { return t.setDoubleGesture(false); }, "0\n"},
            {"game_mode", [](Touchscreen& t) { return t.setBigPalm(2); }, "2\n"},
            // The driver decides the range; the HAL passes any value on.
            {"game_mode", [](Touchscreen& t) { return t.setBigPalm(7); }, "7\n"},
            {"panel_direction", [](Touchscreen& t) { return t.setEdgeInhibition(3); }, "3\n"},
            {"panel_direction", [](Touchscreen& t) { return t.setEdgeInhibition(-1); }, "-1\n"},
    };
    for (const Case& c : cases) {
        // Emptied before each call, so the comparison below sees only what this setter wrote and
        // not the row before it.
        std::string path = writeNode(c.nodeName, "");
        Return<bool> result = c.set(*hal_);
        // Two separate answers: isOk() tells that the call itself went through, the bool that the
        // node took the write.
        EXPECT_TRUE(result.isOk());
        EXPECT_TRUE(result) << c.nodeName << " " << c.written;
        EXPECT_EQ(readNode(c.nodeName), c.written);
        // The node gets the number with a newline, while the log line quotes the number alone:
        // "-1\n" is written and "-1" is logged.
        std::string value(c.written, strlen(c.written) - 1);
        EXPECT_THAT(logcapture::take(), ElementsAre(info("write_int success to write " + path +
                                                         ", value " + value + "\n")));
    }
}

// A failed open ends the setter, so there is one error line for each call and no write line after
// it. Errno 2 is ENOENT.
TEST_F(IntegerFeaturesTest, SettersOnAMissingNodeFailWithTheOpenLineOnly) {
    EXPECT_FALSE(hal_->setDoubleGesture(true));
    EXPECT_FALSE(hal_->setBigPalm(1));
    EXPECT_FALSE(hal_->setEdgeInhibition(1));
    EXPECT_THAT(
            logcapture::take(),
            ElementsAre(
                    error("write_int failed to open " + node("gesture_control") + ", errno = 2\n"),
                    error("write_int failed to open " + node("game_mode") + ", errno = 2\n"),
                    error("write_int failed to open " + node("panel_direction") + ", errno = 2\n")));
}

TEST_F(IntegerFeaturesTest, SetterOnAFullDeviceFailsAtTheWrite) {
    // This device opens normally and refuses every write with ENOSPC, errno 28, which reaches the
    // failure branch after a successful open.
    BIGPALM_PATH = "/dev/full";
    EXPECT_FALSE(hal_->setBigPalm(1));
    EXPECT_THAT(logcapture::take(),
                ElementsAre(error("write_int failed to write /dev/full, errno = 28\n")));
}

TEST_F(IntegerFeaturesTest, GetDoubleGestureMatchesTheTextPrefix) {
    struct Case {
        const char* content;
        int32_t code;
    };
    const Case cases[] = {
            {"enable\n", 1},
            {"enabled", 1},
            {"disable\n", 0},
            {"disabled", 0},
            {"disable", 0},
            {"Enable\n", -1},
            {"", -1},
            {"1\n", -1},
            {"enabl", -1},
            {"disabl\n", -1},
            // Only the first 20 bytes are read: the code comes from their prefix.
            {"disable, since the panel is in a pocket", 0},
            {"the gesture is now: enable", -1},
    };
    for (const Case& c : cases) {
        std::string path = writeNode("gesture_control", c.content);
        Return<int32_t> code = hal_->getDoubleGesture();
        EXPECT_TRUE(code.isOk());
        EXPECT_EQ(code, c.code) << '"' << c.content << '"';
        // The log shows the text as cut at 20 bytes: the long "disable" row is logged as "disable,
        // since the p". A newline in the node's text is kept and the log adds its own.
        std::string asRead = std::string(c.content).substr(0, 20);
        EXPECT_THAT(logcapture::take(),
                    ElementsAre(info("success to read " + path + ", value " + asRead + "\n")));
    }
}

// The three getters over integer nodes map what readInt returns: a negative
// number is unreadable, as a failed read is, and a text without digits is
// state 0, by atoi's rule.
TEST_F(IntegerFeaturesTest, IntegerGettersMapTheNumberToACode) {
    // One text, three answers, since the getters accept different ranges: 0 to 2 for big palm, 0
    // to 3 for edge inhibition, 0 to 1 for the pen. So "3" is a state for edge inhibition alone
    // and -1 for the other two.
    struct Case {
        const char* content;
        int32_t bigPalm;
        int32_t edgeInhibition;
        int32_t penMode;
    };
    const Case cases[] = {
            {"0\n", 0, 0, 0},
            {"1\n", 1, 1, 1},
            {"2\n", 2, 2, -1},
            {"3", -1, 3, -1},
            {"4\n", -1, -1, -1},
            {"  2 and more", 2, 2, -1},
            {"1,1", 1, 1, 1},
            {"00000000000000000001234", 1, 1, 1},  // only the first 20 bytes count
            {"4294967298", -1, -1, -1},            // saturates, never wraps into a state
            // Negative numbers cannot be told from a failed read.
            {"-1", -2, -2, -2},
            {"-1\n", -2, -2, -2},
            {"-4", -2, -2, -2},
            {"-99999999999", -2, -2, -2},
            // The sign after the white space, and the digits right after the sign.
            {" -1", -2, -2, -2},
            {"+ 1", 0, 0, 0},
            // No digits reads as 0.
            {"abc", 0, 0, 0},
            {"", 0, 0, 0},
            {"\n", 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string palm = writeNode("game_mode", c.content);
        std::string edge = writeNode("panel_direction", c.content);
        std::string pen = writeNode("support_pen", c.content);
        EXPECT_EQ(hal_->getBigPalm(), c.bigPalm) << '"' << c.content << '"';
        EXPECT_EQ(hal_->getEdgeInhibition(), c.edgeInhibition) << '"' << c.content << '"';
        EXPECT_EQ(hal_->getPenMode(), c.penMode) << '"' << c.content << '"';
        std::string asRead = std::string(c.content).substr(0, 20);
        // These are success lines even in the rows that answer -2: a negative number was read
        // without error, and only the mapping makes it unreadable.
        EXPECT_THAT(logcapture::take(),
                    ElementsAre(info("success to read " + palm + ", value " + asRead + "\n"),
                                info("success to read " + edge + ", value " + asRead + "\n"),
                                info("success to read " + pen + ", value " + asRead + "\n")));
    }
}

TEST_F(IntegerFeaturesTest, GettersReportUnreadableNodes) {
    // Missing nodes fail at the open, a directory at the read.
    EXPECT_EQ(hal_->getDoubleGesture(), -2);
    EXPECT_EQ(hal_->getBigPalm(), -2);
    EXPECT_EQ(hal_->getEdgeInhibition(), -2);
    EXPECT_EQ(hal_->getPenMode(), -2);
    // A directory can be opened for reading, but read() on it fails with EISDIR, errno 21. The
    // mkdir needs the name to be free, which the failed getBigPalm above relies on too.
    ASSERT_EQ(mkdir(node("game_mode").c_str(), 0755), 0);
    EXPECT_EQ(hal_->getBigPalm(), -2);
    EXPECT_THAT(logcapture::take(),
                ElementsAre(error("failed to open " + node("gesture_control") + ", errno = 2\n"),
                            error("failed to open " + node("game_mode") + ", errno = 2\n"),
                            error("failed to open " + node("panel_direction") + ", errno = 2\n"),
                            error("failed to open " + node("support_pen") + ", errno = 2\n"),
                            error("failed to read " + node("game_mode") + ", errno = 21\n")));
}

// The paths are relative: they name nodes under the host's working directory,
// /proc on a device whose host runs from /.
TEST_F(IntegerFeaturesTest, DefaultPathsResolveAgainstTheWorkingDirectory) {
    GESTURE_PATH = "proc/gesture_control";
    ASSERT_EQ(mkdir(node("proc").c_str(), 0755), 0);
    // Written through the fixture's directory, so the relative path finds it only once the working
    // directory is changed below.
    writeNode("proc/gesture_control", "enable\n");
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    EXPECT_EQ(hal_->getDoubleGesture(), 1);
    EXPECT_TRUE(hal_->setDoubleGesture(false));
    // The working directory belongs to the whole process, so it is put back before later tests
    // run.
    ASSERT_EQ(chdir(saved), 0);
    // A plain file keeps the rest of its old text; a node would replace it.
    EXPECT_EQ(readNode("proc/gesture_control").substr(0, 2), "0\n");
    // The log names the path as it was given, relative and not resolved.
    EXPECT_THAT(logcapture::take(),
                ElementsAre(info("success to read proc/gesture_control, value enable\n\n"),
                            info("write_int success to write proc/gesture_control, value 0\n")));
}

}  // namespace
