/*
 * Brings up a panel process for each test and takes it down again. SetUp saves the working
 * directory before moving into dir_, and takes the descriptor count last, once the panel's pipes
 * are open. TearDown copes with a SetUp that stopped partway.
 */
#include "PanelFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "LogCapture.h"
#include "NodeDir.h"

namespace panelfixture {

bool inCi() {
    const char* ci = getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

}  // namespace panelfixture

touchpanel::Fault tableFault(touchpanel::Node node, touchpanel::FaultPoint point, int err,
                             const std::string& text) {
    return {node, point, err, text};
}

void PanelTest::SetUp() {
    REQUIRE_FUSE();
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    panel_ = std::make_unique<PanelProcess>(dir_);
    std::string error;
    ASSERT_TRUE(panel_->start(&error)) << error;
    savedCwd_ = std::filesystem::current_path();
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    logcapture::clear();
    openFds_ = openFileFdCount();
}

void PanelTest::TearDown() {
    // Counted before the panel stops, because openFds_ was taken with it running; -1 means SetUp
    // never got that far.
    if (openFds_ >= 0) {
        EXPECT_EQ(openFileFdCount(), openFds_) << "a descriptor was left open:\n" << openFdList();
    }
    if (!savedCwd_.empty()) {
        EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
    }
    if (panel_ != nullptr) panel_->stop();
    panel_.reset();
    TempDirTest::TearDown();
}
