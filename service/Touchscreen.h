#pragma once

#include <hidl/HidlSupport.h>
#include <hidl/Status.h>
#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

#include <cstdint>

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

using ::android::hardware::hidl_handle;
using ::android::hardware::hidl_string;
using ::android::hardware::hidl_vec;
using ::android::hardware::Return;
using ::android::hardware::Void;

// Stateless: every method is one operation on one driver node. Hosts hold the
// object by sp<>; the class keeps only the non-owning sInstance. Exported
// whole, vtable included; built without RTTI, as on a device, it has no type
// info.
struct __attribute__((visibility("default"))) Touchscreen : public ITouchscreen {
    Touchscreen();
    ~Touchscreen() override;

    Return<bool> setDoubleGesture(bool enable) override;
    Return<int32_t> getDoubleGesture() override;
    Return<bool> setBigPalm(int32_t mode) override;
    Return<int32_t> getBigPalm() override;
    Return<bool> setEdgeInhibition(int32_t direction) override;
    Return<int32_t> getEdgeInhibition() override;
    Return<bool> setPenMode(bool enable, int32_t type) override;
    Return<int32_t> getPenMode() override;
    Return<bool> setEdgeGridZone(const hidl_string& zone) override;
    Return<void> getEdgeGridZone(getEdgeGridZone_cb _hidl_cb) override;

    // What `lshal debug` and a bug report show: each feature's node, its text
    // as read now and what the getter makes of it. Writes to no node; the
    // first descriptor of |fd| gets the text, and a descriptor that cannot
    // take it ends the call without harm to the service.
    Return<void> debug(const hidl_handle& fd, const hidl_vec<hidl_string>& options) override;

    // The most recently constructed instance, made on first use. Takes no
    // reference: obtain it from one thread before calls arrive.
    static Touchscreen* getInstance();

    static Touchscreen* sInstance;
};

// Always a new instance, which becomes sInstance. The name is ignored.
__attribute__((visibility("default"))) ITouchscreen* HIDL_FETCH_ITouchscreen(const char* name);

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation

// The unmangled name that the passthrough loader looks up with dlsym.
extern "C" __attribute__((
        visibility("default"))) ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen*
HIDL_FETCH_ITouchscreen(const char* name);
