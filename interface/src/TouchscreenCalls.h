// The call codes of ITouchscreen on the host's transport: the methods in the
// .hal's order from 1, as hidl-gen numbers them, and the base calls the host
// serves by the platform's own codes.
#pragma once

#include <android/hidl/base/1.0/IBase.h>
#include <utils/StrongPointer.h>

#include <cstdint>

namespace android::hardware::details {
class BpHwBase;
}  // namespace android::hardware::details

namespace vendor::orvane::hardware::touchscreen::V1_0 {

struct ITouchscreen;

enum TouchscreenCall : uint32_t {
    kSetDoubleGesture = 1,
    kGetDoubleGesture,
    kSetBigPalm,
    kGetBigPalm,
    kSetEdgeInhibition,
    kGetEdgeInhibition,
    kSetPenMode,
    kGetPenMode,
    kSetEdgeGridZone,
    kGetEdgeGridZone,
    // B_PACK_CHARS('_', 'P', 'N', 'G') and ('_', 'D', 'M', 'P'), as the platform's.
    kPing = 0x5f504e47,
    kDebug = 0x5f444d50,
};

// The proxy over a connection to the service.
::android::sp<ITouchscreen> makeTouchscreenProxy(
        const ::android::sp<::android::hardware::details::BpHwBase>& remote);

// Registers the stub that serves an ITouchscreen to other processes.
void registerTouchscreenStub();

}  // namespace vendor::orvane::hardware::touchscreen::V1_0
