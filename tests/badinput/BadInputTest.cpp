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

using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;
namespace implementation = ::vendor::orvane::hardware::touchscreen::V1_0::implementation;
using ::testing::ElementsAre;

namespace {

const char kNodeText[] = "2\n";
const NodeWriteLines kLines = {"test failed to open %s, errno = %d\n",
                               "test failed to write %s, errno = %d\n"};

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
            {"writeNode, null path",
             [](const char*, char*) { return implementation::writeNode(nullptr, "1", 1, kLines); },
             nullWrite},
            {"writeNode, null data",
             [](const char* n, char*) { return implementation::writeNode(n, nullptr, 3, kLines); },
             nullWrite},
            {"writeNode with a notice, null path",
             [](const char*, char*) {
                 return implementation::writeNode(nullptr, "1,1", 3, kLines, "Now the pen is C\n");
             },
             nullWrite},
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
