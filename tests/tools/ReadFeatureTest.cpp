// A feature read through the library as the tool reads it: what an earlier
// call logged at error priority, as setPenMode's notice is, does not make a
// later read a failure.
#include <Touchscreen.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Features.h"
#include "HalLog.h"
#include "NodePaths.h"
#include "TempDir.h"

namespace {

namespace impl = ::vendor::orvane::hardware::touchscreen::V1_0::implementation;
using namespace touchscreenctl;

class ReadFeatureTest : public TempDirTest {
  protected:
    ReadFeatureTest() : TempDirTest("touchscreenctl-read") {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
        savedPen_ = impl::PENMODE_PATH;
        savedZone_ = impl::EDGE_GRIDZONE_PATH;
        pen_ = dir_ + "/support_pen";
        zone_ = dir_ + "/edge_grid_zone";
        std::ofstream(pen_) << "0,0";
        std::ofstream(zone_) << "0,40,40,2360";
        impl::PENMODE_PATH = pen_.c_str();
        impl::EDGE_GRIDZONE_PATH = zone_.c_str();
        installHalLogger({true, false});
    }

    void TearDown() override {
        if (savedPen_ != nullptr) impl::PENMODE_PATH = savedPen_;
        if (savedZone_ != nullptr) impl::EDGE_GRIDZONE_PATH = savedZone_;
        TempDirTest::TearDown();
    }

  private:
    const char* savedPen_ = nullptr;
    const char* savedZone_ = nullptr;
    std::string pen_;
    std::string zone_;
};

TEST_F(ReadFeatureTest, AReadAfterThePensNoticeReadsAsItIs) {
    impl::Touchscreen* hal = impl::Touchscreen::getInstance();
    ASSERT_TRUE(hal->setPenMode(true, 1));
    // The notice is an error line, though the call succeeded.
    ASSERT_TRUE(halFailed());
    Reading zone = readFeature(*hal, Feature::kEdgeGridZone);
    EXPECT_EQ(zone.code, 0);
    EXPECT_EQ(zone.text, "0,40,40,2360");
    EXPECT_EQ(lastHalFailure(), "");
}

}  // namespace
