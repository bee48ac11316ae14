// The table the reference driver is held to in the boot rehearsal, held
// against the simulated panel's own write rules and the HAL's getters here,
// so that the panel, the driver and the table cannot drift apart.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "HalCalls.h"
#include "NodeCases.h"
#include "NodeDir.h"
#include "PanelNodes.h"
#include "Touchscreen.h"

namespace {

using ::vendor::orvane::hardware::touchscreen::V1_0::implementation::Touchscreen;

// An unreadable table fails the calling test here and gives no rows, so the test's loop does not
// run.
std::vector<NodeCase> tableRows() {
    std::string error;
    std::vector<NodeCase> rows = readNodeCases(NODE_CASES_PATH, &error);
    EXPECT_TRUE(error.empty()) << error;
    return rows;
}

touchpanel::Node panelNode(const NodeCase& row) {
    touchpanel::Node node = touchpanel::Node::kGesture;
    EXPECT_TRUE(touchpanel::nodeByName(row.node, &node)) << caseName(row);
    return node;
}

class PanelCasesTest : public NodeDirTest {
  protected:
    ::android::sp<Touchscreen> hal_ = new Touchscreen();
};

// Plays the rows in table order and keeps one text per node, so a row starts from what earlier
// rows left there. Moving a row can therefore change what a later one must expect.
TEST(PanelCases, ThePanelAnswersEveryRowAndEndsAsItBegan) {
    std::map<std::string, std::string> texts;
    for (const NodeCase& row : tableRows()) {
        touchpanel::Node node = panelNode(row);
        // emplace puts in the initial text at a node's first row; for later rows it leaves the map
        // alone and returns the text already there.
        auto text = texts.emplace(row.node, touchpanel::initialText(node)).first;
        if (row.writes) {
            EXPECT_EQ(touchpanel::acceptWrite(node, row.write, &text->second), row.answer)
                    << caseName(row) << ": write " << quotedText(row.write);
        }
        EXPECT_EQ(quotedText(text->second), quotedText(row.readsBack)) << caseName(row);
    }
    ASSERT_EQ(texts.size(), touchpanel::kNodeCount) << "a row for every node";
    for (const auto& [name, text] : texts) {
        touchpanel::Node node = touchpanel::Node::kGesture;
        touchpanel::nodeByName(name, &node);
        EXPECT_EQ(quotedText(text), quotedText(touchpanel::initialText(node)))
                << name << ": the table leaves it as it found it";
    }
}

TEST_F(PanelCasesTest, TheGetterColumnIsWhatTheHalMakesOfEachText) {
    for (const NodeCase& row : tableRows()) {
        // The expected text is put in the file directly, so the getter is tested on it without the
        // row's write.
        writeNode(row.node, row.readsBack);
        EXPECT_EQ(getterResult(*hal_, row.node), row.getter)
                << caseName(row) << ": text " << quotedText(row.readsBack);
    }
}

// The rehearsal sends a row through a setter when setterFor says it writes
// exactly the row's bytes; here, on a plain file, it must.
TEST_F(PanelCasesTest, EachSetterWritesTheRowsBytesAndEverySetterIsUsed) {
    std::set<std::string> used;
    for (const NodeCase& row : tableRows()) {
        SetterCall setter;
        // Rows without a write, and writes that no setter makes, are covered by the panel test
        // above.
        if (!row.writes || !setterFor(row.node, row.write, &setter)) continue;
        // Emptied first, so that the bytes read back below come from the setter and not from an
        // earlier row.
        writeNode(row.node, "");
        EXPECT_TRUE(setter.call(*hal_)) << caseName(row) << ": " << setter.name;
        EXPECT_EQ(quotedText(readNode(row.node)), quotedText(row.write))
                << caseName(row) << ": " << setter.name;
        // Cuts the shown call at its parenthesis, leaving the bare method name to compare with
        // m.setter.
        used.insert(setter.name.substr(0, setter.name.find('(')));
    }
    for (const NodeMethods& m : nodeMethods()) {
        EXPECT_EQ(used.count(m.setter), 1u) << m.setter << " is in no row";
    }
}

TEST(PanelCases, TheReaderNamesTheLineItCannotRead) {
    // mkstemp replaces the Xs in place, so this must be a writable array; it then holds the real
    // name.
    char path[] = "/tmp/node-cases-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The bad row sits behind a comment, so the 2 in the expected message also shows that comment
    // lines are counted.
    const std::string text = "# a comment\ngame_mode \"1\\n\" maybe \"1\\n\" 1\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    std::string error;
    EXPECT_TRUE(readNodeCases(path, &error).empty());
    EXPECT_EQ(error, std::string(path) + ":2: expected ok or an errno name as ANSWER, not maybe");
    unlink(path);
}

}  // namespace
