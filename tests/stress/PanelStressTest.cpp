#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <utils/StrongPointer.h>

#include <memory>
#include <string>

#include "LogCapture.h"
#include "NodeDir.h"
#include "NodePaths.h"
#include "PanelFixture.h"
#include "PanelProcess.h"
#include "StressExpect.h"
#include "StressRun.h"
#include "TempDir.h"
#include "Touchscreen.h"

using ::android::sp;
using ::touchpanel::Node;
using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;
namespace features = ::vendor::orvane::hardware::touchscreen::features;

namespace {

// Its own folder rather than NodeDirTest's, and the descriptor count taken
// around the calls, once the panel runs. The panel's own process serves the
// requests on libfuse's worker threads while sixteen threads here make them.
class PanelStressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_FUSE();
        dir_ = makeTempDir("touchscreen-panel");
        ASSERT_FALSE(dir_.empty());
        panel_ = std::make_unique<PanelProcess>(dir_);
        std::string error;
        ASSERT_TRUE(panel_->start(&error)) << error;
        for (size_t i = 0; i < features::kFeatureCount; ++i) {
            const char** variable = pathVariable(features::kFeatureRows[i].id);
            saved_[i] = *variable;
            paths_[i] = panel_->path(static_cast<Node>(i));
            *variable = paths_[i].c_str();
        }
        logcapture::clear();
    }

    void TearDown() override {
        if (panel_) panel_->stop();
        for (size_t i = 0; i < features::kFeatureCount; ++i) {
            if (saved_[i] != nullptr) *pathVariable(features::kFeatureRows[i].id) = saved_[i];
        }
        if (!dir_.empty()) rmdir(dir_.c_str());
    }

    std::string dir_;
    std::unique_ptr<PanelProcess> panel_;
    const char* saved_[features::kFeatureCount] = {};
    std::string paths_[features::kFeatureCount];
};

// The panel replaces a node's whole text on each write under its own lock,
// so every read is exactly one state that a writer set: the gesture reads as
// its words again, and a zone read is one written text, cut at 64 bytes.
TEST_F(PanelStressTest, AllTenMethodsFromSixteenThreads) {
    StressPlan plan;
    plan.callsPerThread = stressCallsPerThread(kDefaultCallsPerThread);
    plan.allowed = {{0, 1}, {0, 1, 2}, {0, 1, 2, 3}, {0, 1}};
    plan.zoneReads = ZoneReads::kWhole;
    plan.zones = {"0,0,1080,120", std::string(63, 'a'), std::string(64, 'k'), std::string(65, 'q'),
                  std::string(200, 'z')};
    ASSERT_TRUE(sp<Touchscreen>(new Touchscreen())->setEdgeGridZone(plan.zones.front()));
    logcapture::clear();

    int descriptorsBefore = openFileFdCount();
    sp<Touchscreen> screen = new Touchscreen();
    StressOutcome outcome = runStress(*screen, plan);
    screen.clear();

    EXPECT_EQ(openFileFdCount(), descriptorsBefore) << openFdList();
    expectClean(outcome);
    expectLogOf(outcome);
}

}  // namespace
