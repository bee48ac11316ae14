// doctor --write's round trip through a library whose driver keeps a state
// of its own beside its text: a text put back with a plain write is not
// proof that the state is back, when the HAL's getter says otherwise.
#include <Touchscreen.h>
#include <gtest/gtest.h>
#include <utils/StrongPointer.h>

#include <string>

#include "PanelFixture.h"
#include "doctor/DoctorWrite.h"
#include "doctor/NodeBound.h"
#include "doctor/NodeCheck.h"
#include "doctor/NodeRestore.h"

namespace {

using ::android::sp;
using ::android::hardware::Return;
using ::touchpanel::Node;
using namespace touchscreenctl;
namespace impl = ::vendor::orvane::hardware::touchscreen::V1_0::implementation;

// big-palm's state follows the HAL's setter alone: the getter answers the
// last value set through it, whatever is written to the node besides.
struct StateBesideTheText : impl::Touchscreen {
    Return<bool> setBigPalm(int32_t mode) override {
        bool took = impl::Touchscreen::setBigPalm(mode);
        if (took) state_ = mode;
        return took;
    }
    Return<int32_t> getBigPalm() override {
        return state_ >= 0 ? state_ : static_cast<int32_t>(impl::Touchscreen::getBigPalm());
    }

    int32_t state_ = -1;
};

using RestoreOnPanelTest = PanelTest;

TEST_F(RestoreOnPanelTest, ATextBackWithTheGetterElsewhereCannotBeVerified) {
    const std::string before = panel_->text(Node::kBigPalm);
    sp<StateBesideTheText> hal = new StateBesideTheText();
    NodeReport node = checkNode(*hal, Feature::kBigPalm);
    ASSERT_EQ(node.reading.code, 0);
    SavedText saved = saveTextOf(node.node, node.identity, kSavedTextLimit);
    NodeBound bound;
    WriteReport report = tryFeature(*hal, node, saved, bound);
    EXPECT_EQ(panel_->text(Node::kBigPalm), before);
    EXPECT_TRUE(report.tried) << report.notTried;
    EXPECT_FALSE(report.restored) << report.restoredHow;
    EXPECT_TRUE(report.unverified);
    EXPECT_EQ(report.restoreProblem,
              "its text is back but the HAL's getter gives another state than before; the last "
              "write it took was its saved text \"0\\n\"");
}

}  // namespace
