/*
 * Drives the pen-mode and edge-grid-zone calls of a Touchscreen object in the test's own process,
 * with node files standing in for the driver. A test prepares the node as a file, a directory or
 * nothing at all, makes the call on hal_, then compares the result with the text left in the node
 * and with the exact log lines. The captured log is shared by the calls of a test and emptied by
 * logcapture::take(), so each take() must list everything logged since the one before. Write
 * errors come from pointing a path variable at /dev/full.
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

class PenAndGridZoneTest : public NodeDirTest {
  protected:
    // The text that getEdgeGridZone hands over, and how often it called back.
    std::string getZone(int* calls) {
        // The text is only lent for the length of the callback, so it is copied here. Copying by
        // size keeps a NUL inside the text, so a zone that comes back cut at a NUL was cut by the
        // HAL and not by this helper.
        std::string zone;
        *calls = 0;
        Return<void> result = hal_->getEdgeGridZone([&](const hidl_string& text) {
            ++*calls;
            zone.assign(text.c_str(), text.size());
        });
        // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which a function
        // returning a string cannot compile.
        EXPECT_TRUE(result.isOk());
        return zone;
    }

    sp<Touchscreen> hal_ = new Touchscreen();
};

TEST_F(PenAndGridZoneTest, PenCommandTable) {
    struct Case {
        bool enable;
        int32_t type;
        const char* command;
        const char* notice;
    };
    // The type counts only when the pen is enabled, and there 1 alone gives "1,1"; 0, 5 and the
    // negative types all fall to "1,0". Disabled, even type -7 writes "0,0".
    const Case cases[] = {
            {false, 1, "0,0", "Disable the pen\n"},  {false, 0, "0,0", "Disable the pen\n"},
            {false, -7, "0,0", "Disable the pen\n"}, {true, 1, "1,1", "Now the pen is C\n"},
            {true, 0, "1,0", "Now the pen is B\n"},  {true, 5, "1,0", "Now the pen is B\n"},
            {true, -1, "1,0", "Now the pen is B\n"}, {true, INT32_MIN, "1,0", "Now the pen is B\n"},
    };
    for (const Case& c : cases) {
        // The node is emptied for each case, so the three bytes read back can only come from this
        // call.
        std::string path = writeNode("support_pen", "");
        EXPECT_TRUE(hal_->setPenMode(c.enable, c.type)) << c.enable << "," << c.type;
        EXPECT_EQ(readNode("support_pen"), c.command);  // three bytes, nothing added
        EXPECT_THAT(logcapture::take(),
                    ElementsAre(error(c.notice), info("edge_gridzone success to write " + path +
                                                      ", buf " + c.command + "\n")));
    }
}

TEST_F(PenAndGridZoneTest, PenFailures) {
    // No notice when the node cannot even be opened.
    EXPECT_FALSE(hal_->setPenMode(true, 1));
    // Errno 2 is ENOENT. The access() check after it shows that the failed open did not create the
    // node either.
    EXPECT_THAT(logcapture::take(), ElementsAre(error("edge_gridzone failed to open " +
                                                      node("support_pen") + ", errno = 2\n")));
    EXPECT_NE(access(node("support_pen").c_str(), F_OK), 0);

    // A directory cannot be opened for writing, so this too fails at the open, with EISDIR (21),
    // and again without a notice.
    ASSERT_EQ(mkdir(node("support_pen").c_str(), 0755), 0);
    EXPECT_FALSE(hal_->setPenMode(false, 0));
    EXPECT_THAT(logcapture::take(), ElementsAre(error("edge_gridzone failed to open " +
                                                      node("support_pen") + ", errno = 21\n")));

    // /dev/full opens normally but fails every write with ENOSPC (28). The notice therefore
    // appears here, which places it after the open and before the write.
    PENMODE_PATH = "/dev/full";
    EXPECT_FALSE(hal_->setPenMode(true, 0));
    EXPECT_THAT(logcapture::take(),
                ElementsAre(error("Now the pen is B\n"),
                            error("edge_gridzone failed to write /dev/full, errno = 28\n")));
}

TEST_F(PenAndGridZoneTest, GetPenModeReportsWhetherThePenIsEnabled) {
    struct Case {
        const char* content;
        int32_t code;
    };
    // B ("1,0") and C ("1,1") both answer 1, so the type cannot be read back this way. "2,0"
    // answers -1, while the text "-1" answers -2, the same code as a missing node; an empty node
    // reads as 0, like a disabled pen.
    const Case cases[] = {{"1,0", 1}, {"1,1", 1}, {"0,0", 0}, {"2,0", -1}, {"-1", -2}, {"", 0}};
    for (const Case& c : cases) {
        writeNode("support_pen", c.content);
        EXPECT_EQ(hal_->getPenMode(), c.code) << '"' << c.content << '"';
    }
    unlink(node("support_pen").c_str());
    EXPECT_EQ(hal_->getPenMode(), -2);
}

TEST_F(PenAndGridZoneTest, SetEdgeGridZoneWritesTheTextUnchanged) {
    struct Case {
        std::string zone;
        std::string written;
    };
    // The explicit length 10 keeps the NUL in the test's string; without it the literal would
    // already end at "left". The 300 bytes show that writing is not held to the 64 bytes that
    // reading is.
    const Case cases[] = {
            {"0,0,100,200;1,50,60\n", "0,0,100,200;1,50,60\n"},
            {"", ""},  // a zero-byte write still counts as success
            {std::string("left\0right", 10), "left"},
            {std::string(300, 'z'), std::string(300, 'z')},
    };
    for (const Case& c : cases) {
        std::string path = writeNode("edge_grid_zone", "");
        // Passing data and size carries the NUL into the call, so the cut to "left" happens in the
        // setter, and its log line shows the cut text too.
        EXPECT_TRUE(hal_->setEdgeGridZone(hidl_string(c.zone.data(), c.zone.size())));
        EXPECT_EQ(readNode("edge_grid_zone"), c.written);
        EXPECT_THAT(logcapture::take(), ElementsAre(info("edge_gridzone success to write " + path +
                                                         ", value " + c.written + "\n")));
    }
}

// The node replaces its value on each write; the writers leave that to it.
TEST_F(PenAndGridZoneTest, TextWritersOverwriteInPlaceWithoutTruncating) {
    writeNode("support_pen", "1,1 and the rest");
    EXPECT_TRUE(hal_->setPenMode(false, 0));
    EXPECT_EQ(readNode("support_pen"), "0,0 and the rest");
    // Only the first three bytes change: "9,9" replaces "0,4" and the old "0,40,2360" follows
    // directly, so the second number reads as 90.
    writeNode("edge_grid_zone", "0,40,40,2360\n");
    EXPECT_TRUE(hal_->setEdgeGridZone("9,9"));
    EXPECT_EQ(readNode("edge_grid_zone"), "9,90,40,2360\n");
}

TEST_F(PenAndGridZoneTest, SetEdgeGridZoneFailures) {
    EXPECT_FALSE(hal_->setEdgeGridZone("1,2"));
    ASSERT_EQ(mkdir(node("edge_grid_zone").c_str(), 0755), 0);
    EXPECT_FALSE(hal_->setEdgeGridZone("1,2"));
    EDGE_GRIDZONE_PATH = "/dev/full";
    EXPECT_FALSE(hal_->setEdgeGridZone("1,2"));
    // Nothing drained the log in between, so this one take() holds all three failures in call
    // order: missing node, directory, full device.
    EXPECT_THAT(logcapture::take(),
                ElementsAre(error("edge_gridzone failed to open " + node("edge_grid_zone") +
                                  ", errno = 2\n"),
                            error("edge_gridzone failed to open " + node("edge_grid_zone") +
                                  ", errno = 21\n"),
                            error("edge_gridzone failed to write /dev/full, errno = 28\n")));
}

TEST_F(PenAndGridZoneTest, GetEdgeGridZoneHandsOverAtMost64Bytes) {
    struct Case {
        std::string content;
        std::string zone;
    };
    // All 64 bytes are text, with none given up for a terminator. An empty node is not a failure:
    // the callback still runs once, with an empty zone.
    const Case cases[] = {
            {"0,0,100,200\n", "0,0,100,200\n"},  // a trailing newline stays
            {std::string(100, 'a'), std::string(64, 'a')},
            {"", ""},
            {std::string("ab\0cd", 5), "ab"},
    };
    for (const Case& c : cases) {
        writeNode("edge_grid_zone", c.content);
        int calls = 0;
        EXPECT_EQ(getZone(&calls), c.zone);
        EXPECT_EQ(calls, 1);
    }
}

// A failure reaches the caller as an ordinary zone: the callback runs and the call itself is ok,
// so only the text tells the two apart.
TEST_F(PenAndGridZoneTest, GetEdgeGridZoneHandsOverTheFailureText) {
    int calls = 0;
    EXPECT_EQ(getZone(&calls), "fail to getEdgeGridZone");
    EXPECT_EQ(calls, 1);
    // Unlike the writers, the getter can open a directory, since it opens for reading; the error
    // comes from the read, hence "failed to read" with errno 21.
    ASSERT_EQ(mkdir(node("edge_grid_zone").c_str(), 0755), 0);
    EXPECT_EQ(getZone(&calls), "fail to getEdgeGridZone");
    EXPECT_THAT(logcapture::take(),
                ElementsAre(error("failed to open " + node("edge_grid_zone") + ", errno = 2\n"),
                            error("failed to read " + node("edge_grid_zone") + ", errno = 21\n")));
}

// The zone is handed over in the method's own buffer, not copied; a host that
// keeps it copies it, and the copy owns its text past the call.
TEST_F(PenAndGridZoneTest, GetEdgeGridZoneLendsTheTextAndACopyOwnsIt) {
    const char external[] = "0,40,40,2360";
    hidl_string lent;
    lent.setToExternal(external, strlen(external));
    // Compares addresses, not text: the string points straight at the array.
    EXPECT_EQ(lent.c_str(), external);
    EXPECT_EQ(lent.size(), strlen(external));
    hidl_string copy = lent;
    EXPECT_NE(copy.c_str(), external);
    EXPECT_EQ(copy, "0,40,40,2360");
    // Assigning to a string that borrows its text must drop the borrowed pointer and take storage
    // of its own.
    lent = "owned again";
    EXPECT_NE(lent.c_str(), external);

    // 64 bytes is the longest zone handed over, and the copy is compared only after the call has
    // returned and its buffer is gone.
    writeNode("edge_grid_zone", std::string(64, 'k'));
    hidl_string kept;
    hal_->getEdgeGridZone([&](const hidl_string& text) { kept = text; });
    EXPECT_EQ(kept, std::string(64, 'k').c_str());
}

// An empty std::function throws when called, which would abort the host.
TEST_F(PenAndGridZoneTest, GetEdgeGridZoneWithoutACallbackOnlyLogs) {
    writeNode("edge_grid_zone", "1,2");
    Return<void> result = hal_->getEdgeGridZone(nullptr);
    EXPECT_TRUE(result.isOk());
    std::vector<LogLine> lines = logcapture::take();
    // ASSERT, because the next line indexes the vector and must not run on an empty one. Only the
    // priority is checked, so the wording of the message stays free.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, ANDROID_LOG_ERROR);
}

}  // namespace
