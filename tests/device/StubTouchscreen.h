// An ITouchscreen whose feature methods do nothing, for the test libraries
// that stand where the implementation does: the loader only fetches, checks
// and registers the object, so none of them is called.
#pragma once

#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

#include <cstdint>

struct StubTouchscreen : public ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen {
    using Bool = ::android::hardware::Return<bool>;
    using Int = ::android::hardware::Return<int32_t>;

    Bool setDoubleGesture(bool /* enable */) override { return false; }
    Int getDoubleGesture() override { return -1; }
    Bool setBigPalm(int32_t /* mode */) override { return false; }
    Int getBigPalm() override { return -1; }
    Bool setEdgeInhibition(int32_t /* direction */) override { return false; }
    Int getEdgeInhibition() override { return -1; }
    Bool setPenMode(bool /* enable */, int32_t /* type */) override { return false; }
    Int getPenMode() override { return -1; }
    Bool setEdgeGridZone(const ::android::hardware::hidl_string& /* zone */) override {
        return false;
    }
    ::android::hardware::Return<void> getEdgeGridZone(getEdgeGridZone_cb /* _hidl_cb */) override {
        return ::android::hardware::Void();
    }
};
