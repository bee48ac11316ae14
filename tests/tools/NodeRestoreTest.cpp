// When doctor --write may say a node is back, and the save that a restore
// rests on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "doctor/NodeRestore.h"

namespace {

using namespace touchscreenctl;

struct VerdictCase {
    const char* name;
    RestoreFacts facts;
    Restored result;
    std::string text;
};

RestoreFacts backOnADriverNode() {
    RestoreFacts facts;
    facts.store = NodeStore::kDriverNode;
    facts.saved = "1,0";
    facts.nowRead = true;
    facts.now = "1,0";
    facts.savedTextSeen = 1;
    facts.way = RestoreWay::kText;
    facts.lastWrite = "its saved text \"1,0\"";
    return facts;
}

template <typename Change>
RestoreFacts changed(Change change) {
    RestoreFacts facts = backOnADriverNode();
    change(&facts);
    return facts;
}

TEST(RestoreVerdictTest, YesOnlyWhereTheTextShowsIt) {
    const std::string last = "; the last write it took was its saved text \"1,0\"";
    const std::vector<VerdictCase> cases = {
            {"back, by its text", backOnADriverNode(), Restored::kProven, "by rewriting its text"},
            {"back, by the HAL's setter",
             changed([](RestoreFacts* f) { f->way = RestoreWay::kSetter; }), Restored::kProven,
             "by setting its saved state through the HAL"},
            {"back, by the last value set", changed([](RestoreFacts* f) {
                 f->way = RestoreWay::kLastValue;
                 f->lastWrite = "\"b\"";
             }),
             Restored::kProven, "its last value set, \"b\", is its saved state"},
            // A restore that failed is never success, whatever the way.
            {"another text", changed([](RestoreFacts* f) { f->now = "1,0\n"; }), Restored::kChanged,
             "it read \"1,0\" before and reads \"1,0\\n\" now"},
            {"a gesture file holding ?", changed([](RestoreFacts* f) {
                 f->store = NodeStore::kPlainFile;
                 f->saved = "?";
                 f->now = "?\n";
             }),
             Restored::kChanged, "it read \"?\" before and reads \"?\\n\" now"},
            {"unreadable afterwards", changed([](RestoreFacts* f) { f->nowRead = false; }),
             Restored::kUnverified, "it cannot be read any more" + last},
            {"a text that did not follow writes",
             changed([](RestoreFacts* f) { f->readBacksMatched = false; }), Restored::kUnverified,
             "its text does not follow writes, so it cannot show that the node is back" + last},
            {"a text that more than one value leaves",
             changed([](RestoreFacts* f) { f->savedTextSeen = 2; }), Restored::kUnverified,
             "its text reads the same after more than one value, so it cannot show which state "
             "is back" +
                     last},
            {"the HAL disagrees", changed([](RestoreFacts* f) { f->halAgrees = false; }),
             Restored::kUnverified,
             "its text is back but the HAL's getter gives another state than before" + last},
            // A plain file has no state but its bytes, which its text shows.
            {"a plain file whose text follows nothing", changed([](RestoreFacts* f) {
                 f->store = NodeStore::kPlainFile;
                 f->readBacksMatched = false;
                 f->halAgrees = false;
             }),
             Restored::kProven, "as a file: exact bytes"},
            {"nothing took", changed([](RestoreFacts* f) {
                 f->way = RestoreWay::kNoWrite;
                 f->savedTextSeen = 0;
             }),
             Restored::kProven, "no write took"},
    };
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreVerdict verdict = judgeRestore(c.facts);
        EXPECT_EQ(verdict.result, c.result);
        EXPECT_EQ(verdict.text, c.text);
    }
}

class SaveTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/touchscreenctl-save-XXXXXX";
        int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = tmpl;
    }
    void TearDown() override { unlink(path_.c_str()); }

    void holding(const std::string& text) const {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
    }
    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string path_;
};

// A text longer than the save can hold is never taken for the whole of it:
// with the limit lowered to the HAL's 64 bytes, a 100-byte zone is too long,
// not cut.
TEST_F(SaveTextTest, ATextLongerThanTheLimitIsTooLongNotCut) {
    std::string zone;
    for (int i = 0; zone.size() < 100; ++i) zone += std::to_string(i) + ",";
    zone.resize(100);
    holding(zone);
    SavedText cut = saveText(path_, 64);
    EXPECT_TRUE(cut.read);
    EXPECT_TRUE(cut.tooLong);
    SavedText exact = saveText(path_, 100);
    EXPECT_FALSE(exact.tooLong);
    EXPECT_EQ(exact.text, zone);
    EXPECT_EQ(saveText(path_, kSavedTextLimit).text, zone);
    SavedText missing = saveText(path_ + "-none", 64);
    EXPECT_FALSE(missing.read);
    EXPECT_EQ(missing.err, ENOENT);
}

// A plain file ends with exactly its saved bytes; a proc node is written
// without truncation, which it ignores.
TEST_F(SaveTextTest, APlainFileIsWrittenBackToItsExactBytes) {
    EXPECT_EQ(storeOf(path_), NodeStore::kPlainFile);
    EXPECT_EQ(storeOf("/proc/self/comm"), NodeStore::kDriverNode);
    for (const std::string& saved : {std::string("1"), std::string("0,0"), std::string()}) {
        SCOPED_TRACE(saved);
        holding("1,1\n");
        NodeIdentity identity;
        ASSERT_TRUE(identityOf(path_, &identity));
        EXPECT_TRUE(writeBack(path_, identity, NodeStore::kPlainFile, saved));
        EXPECT_EQ(contents(), saved);
    }
}

// A node that takes fewer bytes than it was given has not been written
// back: here a FIFO a page long, which a non-blocking write fills and stops.
TEST_F(SaveTextTest, AWriteBackTheNodeTakesShortIsNotOne) {
    unlink(path_.c_str());
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0) << strerror(errno);
    int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << strerror(errno);
    const int page = static_cast<int>(sysconf(_SC_PAGESIZE));
    ASSERT_EQ(fcntl(reader, F_SETPIPE_SZ, page), page) << strerror(errno);
    NodeIdentity identity;
    ASSERT_TRUE(identityOf(path_, &identity));
    EXPECT_FALSE(writeBack(path_, identity, NodeStore::kDriverNode, std::string(page + 1, '1')));
    close(reader);
}

}  // namespace
