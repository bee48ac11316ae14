#include <errno.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "LogCapture.h"
#include "NodeAccess.h"
#include "NodeDir.h"
#include "NodePaths.h"
#include "Touchscreen.h"

using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;
using ::android::sp;
using ::testing::ElementsAre;

namespace {

const char kNodeText[] = "2\n";

class BadInputTest : public NodeDirTest {
  protected:
    void SetUp() override {
        NodeDirTest::SetUp();
        path_ = writeNode("game_mode", kNodeText);
    }

    std::string path_;
};

// Each malformed call is refused before any open: the result is -EINVAL (a
// null path reaching open would give -EFAULT and a line naming "(null)"),
// the node keeps its text and no descriptor is left behind (the fixture).
TEST_F(BadInputTest, ExportedHelpersRefuseMalformedArguments) {
    struct Case {
        const char* what;
        std::function<int32_t(const char* node, char* buf)> call;
        std::string line;  // "<node>" stands for the node's path
    };
    const std::string nullPathRead = "node read rejected a null path\n";
    const std::string nullWrite = "node write rejected a null path or null data\n";
    const std::string badBuffer = "read_char rejected a null buffer or negative limit for <node>\n";
    const Case cases[] = {
            {"writeInt, null path", [](const char*, char*) { return writeInt(nullptr, 1); },
             nullWrite},
            {"readInt, null path", [](const char*, char*) { return readInt(nullptr); },
             nullPathRead},
            {"readChar, null path", [](const char*, char* b) { return readChar(nullptr, b, 20); },
             nullPathRead},
            {"readChar, null buffer", [](const char* n, char*) { return readChar(n, nullptr, 20); },
             badBuffer},
            {"readChar, limit -1", [](const char* n, char* b) { return readChar(n, b, -1); },
             badBuffer},
            {"readChar, lowest limit",
             [](const char* n, char* b) { return readChar(n, b, INT32_MIN); }, badBuffer},
            {"readChar, null path and null buffer",
             [](const char*, char*) { return readChar(nullptr, nullptr, 20); },
             "read_char rejected a null buffer or negative limit for a null path\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buf[21];
        memset(buf, 'x', sizeof(buf));
        std::string line = c.line;
        size_t at = line.find("<node>");
        if (at != std::string::npos) line.replace(at, strlen("<node>"), path_);

        EXPECT_EQ(c.call(path_.c_str(), buf), -EINVAL);
        EXPECT_THAT(logcapture::take(), ElementsAre(error(line)));
        EXPECT_EQ(readNode("game_mode"), kNodeText);
    }
}

// A host may repoint a path variable at nothing; every method then fails
// with the refusal line and no node is touched, the pen notice included.
TEST_F(BadInputTest, MethodsRefuseANullPathVariable) {
    struct Case {
        const char** variable;
        std::function<bool(Touchscreen&)> fails;
        const char* line;
    };
    const char* nullWrite = "node write rejected a null path or null data\n";
    const char* nullRead = "node read rejected a null path\n";
    const Case cases[] = {
            {&GESTURE_PATH, [](Touchscreen& t) { return !t.setDoubleGesture(true); }, nullWrite},
            {&GESTURE_PATH, [](Touchscreen& t) { return t.getDoubleGesture() == -2; }, nullRead},
            {&BIGPALM_PATH, [](Touchscreen& t) { return !t.setBigPalm(1); }, nullWrite},
            {&BIGPALM_PATH, [](Touchscreen& t) { return t.getBigPalm() == -2; }, nullRead},
            {&EDGE_INHIBITION_PATH, [](Touchscreen& t) { return !t.setEdgeInhibition(1); },
             nullWrite},
            {&EDGE_INHIBITION_PATH, [](Touchscreen& t) { return t.getEdgeInhibition() == -2; },
             nullRead},
            {&PENMODE_PATH, [](Touchscreen& t) { return !t.setPenMode(true, 1); }, nullWrite},
            {&PENMODE_PATH, [](Touchscreen& t) { return t.getPenMode() == -2; }, nullRead},
            {&EDGE_GRIDZONE_PATH, [](Touchscreen& t) { return !t.setEdgeGridZone("1,2"); },
             nullWrite},
            {&EDGE_GRIDZONE_PATH,
             [](Touchscreen& t) {
                 std::string zone;
                 t.getEdgeGridZone([&](const hidl_string& text) { zone = text; });
                 return zone == "fail to getEdgeGridZone";
             },
             nullRead},
    };
    sp<Touchscreen> hal = new Touchscreen();
    for (const Case& c : cases) {
        const char* saved = *c.variable;
        *c.variable = nullptr;
        EXPECT_TRUE(c.fails(*hal)) << c.line;
        *c.variable = saved;
        EXPECT_THAT(logcapture::take(), ElementsAre(error(c.line)));
    }
}

// The buffer is cleared before the path is looked at, as for a missing node,
// so a caller never reads stale bytes as the node's text.
TEST_F(BadInputTest, ReadCharWithANullPathStillClearsTheBuffer) {
    char buf[21];
    memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(readChar(nullptr, buf, 20), -EINVAL);
    EXPECT_EQ(std::string(buf, 20), std::string(20, '\0'));
    EXPECT_EQ(buf[20], 'x');
}

}  // namespace
