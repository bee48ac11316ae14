#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <utils/StrongPointer.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "NodeAccess.h"
#include "NodeDir.h"
#include "NodePaths.h"
#include "Touchscreen.h"

using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;
using ::android::sp;
using ::testing::ElementsAre;

namespace {

// A node that takes only part of a write. The file-size limit makes the
// kernel cut a plain file's write at that many bytes from the start, as a
// full file system or a driver that takes a prefix does, but exactly and on
// every machine; a write that starts at the limit fails with EFBIG instead.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        savedAction_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, savedAction_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_ = {};
    sighandler_t savedAction_ = SIG_DFL;
};

class ShortWriteTest : public NodeDirTest {
  protected:
    sp<Touchscreen> hal_ = new Touchscreen();
};

TEST_F(ShortWriteTest, AWriteOfFewerBytesThanTheTextFailsWithEio) {
    const std::string zone(9000, 'z');
    struct Case {
        const char* name;
        const char* node;
        rlim_t limit;
        // writeInt's result; a setter's bool as 1 or 0.
        std::function<int32_t(Touchscreen&)> call;
        int32_t result;
        std::string nodeAfter;
        std::vector<LogLine> lines;  // with PATH for the node's path
    };
    const std::string failed5 = "failed to write PATH, errno = 5\n";
    const Case cases[] = {
            {"writeInt 42 into 1 byte",
             "game_mode",
             1,
             [](Touchscreen&) { return writeInt(BIGPALM_PATH, 42); },
             -EIO,
             "4",
             {error("write_int " + failed5)}},
            {"writeInt -5 into 2 bytes",
             "game_mode",
             2,
             [](Touchscreen&) { return writeInt(BIGPALM_PATH, -5); },
             -EIO,
             "-5",
             {error("write_int " + failed5)}},
            {"writeInt 12 into exactly 3 bytes",
             "game_mode",
             3,
             [](Touchscreen&) { return writeInt(BIGPALM_PATH, 12); },
             0,
             "12\n",
             {info("write_int success to write PATH, value 12\n")}},
            // Not a short write: nothing at all was written, and errno says why.
            {"writeInt with no byte allowed",
             "game_mode",
             0,
             [](Touchscreen&) { return writeInt(BIGPALM_PATH, 1); },
             -EFBIG,
             "",
             {error("write_int failed to write PATH, errno = 27\n")}},
            {"setBigPalm into 1 byte",
             "game_mode",
             1,
             [](Touchscreen& hal) { return hal.setBigPalm(2) ? 1 : 0; },
             0,
             "2",
             {error("write_int " + failed5)}},
            {"setPenMode c into 2 bytes",
             "support_pen",
             2,
             [](Touchscreen& hal) { return hal.setPenMode(true, 1) ? 1 : 0; },
             0,
             "1,",
             {error("Now the pen is C\n"), error("edge_gridzone " + failed5)}},
            {"setEdgeGridZone 9000 bytes into 4096",
             "edge_grid_zone",
             4096,
             [&](Touchscreen& hal) { return hal.setEdgeGridZone(zone) ? 1 : 0; },
             0,
             std::string(4096, 'z'),
             {error("edge_gridzone " + failed5)}},
            // A write of nothing takes all of its nothing.
            {"setEdgeGridZone empty with no byte allowed",
             "edge_grid_zone",
             0,
             [](Touchscreen& hal) { return hal.setEdgeGridZone("") ? 1 : 0; },
             1,
             "",
             {info("edge_gridzone success to write PATH, value \n")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = writeNode(c.node, "");
        int32_t result;
        {
            FileSizeLimit limit(c.limit);
            result = c.call(*hal_);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(readNode(c.node), c.nodeAfter);
        std::vector<LogLine> expected = c.lines;
        for (LogLine& line : expected) {
            size_t at = line.text.find("PATH");
            if (at != std::string::npos) line.text.replace(at, 4, path);
        }
        EXPECT_EQ(logcapture::take(), expected);
    }
}

}  // namespace
