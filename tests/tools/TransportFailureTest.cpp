// Through the service a call can fail in transport (the service died): the
// tool answers as for a failed node operation and says why, where taking the
// value of such a result would abort it.
#include <gtest/gtest.h>
#include <hidl/Status.h>
#include <utils/StrongPointer.h>

#include <string>
#include <vector>

#include "Features.h"
#include "HalLog.h"
#include "doctor/Documented.h"

namespace {

using ::android::sp;
using ::android::hardware::hidl_string;
using ::android::hardware::Return;
using ::android::hardware::Status;
using namespace touchscreenctl;

Status deadService() {
    return Status::fromExceptionCode(Status::EX_TRANSACTION_FAILED);
}

// Every call fails as a proxy's does once its service is gone.
struct DeadProxy : ITouchscreen {
    Return<bool> setDoubleGesture(bool) override { return deadService(); }
    Return<int32_t> getDoubleGesture() override { return deadService(); }
    Return<bool> setBigPalm(int32_t) override { return deadService(); }
    Return<int32_t> getBigPalm() override { return deadService(); }
    Return<bool> setEdgeInhibition(int32_t) override { return deadService(); }
    Return<int32_t> getEdgeInhibition() override { return deadService(); }
    Return<bool> setPenMode(bool, int32_t) override { return deadService(); }
    Return<int32_t> getPenMode() override { return deadService(); }
    Return<bool> setEdgeGridZone(const hidl_string&) override { return deadService(); }
    Return<void> getEdgeGridZone(getEdgeGridZone_cb) override { return deadService(); }
};

TEST(TransportFailureTest, EveryFeatureReadsUnreadableAndEverySetFailsWithTheReason) {
    installHalLogger({true, false});
    sp<DeadProxy> hal = new DeadProxy();
    for (int i = 0; i < kFeatureCount; ++i) {
        Feature feature = static_cast<Feature>(i);
        SCOPED_TRACE(featureName(feature));
        Reading reading = readFeature(*hal, feature);
        EXPECT_EQ(reading.code, kCodeUnreadable);
        EXPECT_NE(lastHalFailure().find("failed in transport"), std::string::npos);

        // A value each feature takes: one doctor sets, or for the zone a zone.
        const std::vector<std::string>& values = documented(feature).values;
        const std::string value = values.empty() ? "1,1,1,1" : values.back();
        Setting setting;
        std::string error;
        ASSERT_TRUE(parseSetting(feature, value, &setting, &error)) << error;
        clearHalFailure();
        EXPECT_FALSE(applySetting(*hal, setting));
        EXPECT_NE(lastHalFailure().find("failed in transport"), std::string::npos);
    }
}

}  // namespace
