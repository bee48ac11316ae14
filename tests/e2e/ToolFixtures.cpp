/*
 * Prepares the two kinds of root that touchscreenctl's tests run in. One is a set of plain files,
 * laid out by SetUp() with good texts and rewritten through writeNode() when a case wants another
 * text or mode; the other is a simulated panel, read directly but changed by running the tool.
 */
#include "ToolFixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "DoctorOutput.h"
#include "ToolProcess.h"

void PlainNodesTest::SetUp() {
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    chmod(dir_.c_str(), 0755);
    std::filesystem::create_directory(dir_ + "/proc");
    for (size_t i = 0; i < kNodes.size(); ++i) writeNode(kNodes[i], kGoodTexts[i]);
}

void PlainNodesTest::writeNode(const std::string& name, const std::string& text, mode_t mode) const {
    constexpr uid_t kSystem = 1000;
    std::ofstream(node(name), std::ios::binary | std::ios::trunc) << text;
    // The owner is set after the write because a node that the stream has just created belongs to
    // this process. A failure marks the test failed, yet the mode is still applied.
    if (chown(node(name).c_str(), kSystem, kSystem) != 0) {
        ADD_FAILURE() << "cannot give " << node(name) << " to system: " << strerror(errno)
                      << "; these tests run as root";
    }
    chmod(node(name).c_str(), mode);
}

std::vector<std::string> ToolOnPanelTest::texts() const {
    std::vector<std::string> all;
    for (size_t i = 0; i < touchpanel::kNodeCount; ++i) {
        all.push_back(panel_->text(touchpanel::Node(i)));
    }
    return all;
}

void ToolOnPanelTest::moveAwayFromTheStart() const {
    const std::vector<std::vector<std::string>> sets = {{"double-gesture", "on"},
                                                        {"big-palm", "2"},
                                                        {"edge-inhibition", "3"},
                                                        {"pen", "b"},
                                                        {"edge-grid-zone", "1,2,3,4"}};
    for (const auto& set : sets) {
        std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
        argv.insert(argv.end(), {"-q", "--root", dir_, "set", set[0], set[1]});
        // A failed ASSERT leaves only this function, so the calling test goes on unless it checks
        // for a fatal failure.
        ASSERT_EQ(runTool(argv, {}).exitCode, 0) << set[0];
    }
}
