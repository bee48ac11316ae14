#include "Touchscreen.h"

#include "FeatureCode.h"
#include "FeatureTable.h"
#include "NodeAccess.h"
#include "NodePaths.h"

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

namespace {

using features::FeatureId;
using features::featureRow;

constexpr int32_t kGestureTextSize = featureRow(FeatureId::kDoubleGesture).readLimit;

}  // namespace

Touchscreen* Touchscreen::sInstance = nullptr;

Touchscreen::Touchscreen() {
    sInstance = this;
}

// A newer instance may have taken this one's place in sInstance, and must then stay there.
Touchscreen::~Touchscreen() {
    // getInstance must never hand out a destroyed object.
    if (sInstance == this) sInstance = nullptr;
}

Touchscreen* Touchscreen::getInstance() {
    if (sInstance != nullptr) return sInstance;
    // The constructor stores the object in sInstance, so the next call returns this same one.
    return new Touchscreen();
}

ITouchscreen* HIDL_FETCH_ITouchscreen(const char* /* name */) {
    return new Touchscreen();
}

Return<bool> Touchscreen::setDoubleGesture(bool enable) {
    return writeInt(GESTURE_PATH, enable ? 1 : 0) == 0;
}

// The driver reports the gesture as text, though it takes a digit.
Return<int32_t> Touchscreen::getDoubleGesture() {
    char buf[kGestureTextSize + 1] = {};
    if (readChar(GESTURE_PATH, buf, kGestureTextSize) != 0) return kCodeUnreadable;
    return gestureCode(buf);
}

Return<bool> Touchscreen::setBigPalm(int32_t mode) {
    return writeInt(BIGPALM_PATH, mode) == 0;
}

Return<int32_t> Touchscreen::getBigPalm() {
    return stateCode(readInt(BIGPALM_PATH), kBigPalmHighest);
}

Return<bool> Touchscreen::setEdgeInhibition(int32_t direction) {
    return writeInt(EDGE_INHIBITION_PATH, direction) == 0;
}

Return<int32_t> Touchscreen::getEdgeInhibition() {
    return stateCode(readInt(EDGE_INHIBITION_PATH), kEdgeInhibitionHighest);
}

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation

extern "C" ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen* HIDL_FETCH_ITouchscreen(
        const char* name) {
    return ::vendor::orvane::hardware::touchscreen::V1_0::implementation::HIDL_FETCH_ITouchscreen(
            name);
}
