// Host stand-in for the root of every HIDL interface. The slot order of its
// virtual operations is the device's vtable layout and must not change.
#pragma once

#include <hidl/HidlSupport.h>
#include <hidl/Status.h>
#include <utils/RefBase.h>
#include <utils/StrongPointer.h>

#include <cstdint>
#include <functional>

namespace android::hidl::base::V1_0 {

// The defaults mark an unfilled record: no process has pid -1, and ptr and arch stay zero.
struct DebugInfo {
    int32_t pid = -1;
    uint64_t ptr = 0;
    uint32_t arch = 0;
};

// RefBase is a virtual base, so a class that reaches it by several paths still has one reference
// count.
struct IBase : virtual public ::android::RefBase {
    static const char* descriptor;

    // A local implementation inherits false; BpHwBase overrides this to answer true for a service
    // in another process.
    virtual bool isRemote() const { return false; }

    using interfaceChain_cb = std::function<void(
            const ::android::hardware::hidl_vec<::android::hardware::hidl_string>&)>;
    virtual ::android::hardware::Return<void> interfaceChain(interfaceChain_cb _hidl_cb);

    // Copying a hidl_handle here does not clone its descriptors, so an override that needs one
    // after returning must duplicate it.
    virtual ::android::hardware::Return<void> debug(
            const ::android::hardware::hidl_handle& fd,
            const ::android::hardware::hidl_vec<::android::hardware::hidl_string>& options);

    using interfaceDescriptor_cb = std::function<void(const ::android::hardware::hidl_string&)>;
    virtual ::android::hardware::Return<void> interfaceDescriptor(interfaceDescriptor_cb _hidl_cb);

    using getHashChain_cb = std::function<void(
            const ::android::hardware::hidl_vec<::android::hardware::hidl_array<uint8_t, 32>>&)>;
    // Each hash is a fixed 32 bytes.
    virtual ::android::hardware::Return<void> getHashChain(getHashChain_cb _hidl_cb);

    virtual ::android::hardware::Return<void> setHALInstrumentation();

    virtual ::android::hardware::Return<bool> linkToDeath(
            const ::android::sp<::android::hardware::hidl_death_recipient>& recipient,
            uint64_t cookie);

    virtual ::android::hardware::Return<void> ping();

    using getDebugInfo_cb = std::function<void(const DebugInfo&)>;
    virtual ::android::hardware::Return<void> getDebugInfo(getDebugInfo_cb _hidl_cb);

    virtual ::android::hardware::Return<void> notifySyspropsChanged();

    // Takes no cookie, so only the recipient identifies the link to drop.
    virtual ::android::hardware::Return<bool> unlinkToDeath(
            const ::android::sp<::android::hardware::hidl_death_recipient>& recipient);

    // A virtual destructor takes two vtable slots where it is declared under the Itanium ABI, so
    // moving it up would shift every operation below it.
    virtual ~IBase() {}
};

}  // namespace android::hidl::base::V1_0
