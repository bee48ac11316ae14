// Host stand-in for the base interface's part of the HIDL runtime. An
// in-process object answers the base operations itself; with no transport
// there is no death to link to and no debug dump to write.
#include <android/hidl/base/1.0/IBase.h>
#include <unistd.h>

namespace android::hidl::base::V1_0 {

using ::android::hardware::hidl_death_recipient;
using ::android::hardware::hidl_handle;
using ::android::hardware::hidl_string;
using ::android::hardware::hidl_vec;
using ::android::hardware::Return;
using ::android::hardware::Void;

const char* IBase::descriptor = "android.hidl.base@1.0::IBase";

Return<void> IBase::interfaceChain(interfaceChain_cb _hidl_cb) {
    _hidl_cb({hidl_string(descriptor)});
    return Void();
}

Return<void> IBase::debug(const hidl_handle& /*fd*/, const hidl_vec<hidl_string>& /*options*/) {
    return Void();
}

Return<void> IBase::interfaceDescriptor(interfaceDescriptor_cb _hidl_cb) {
    _hidl_cb(hidl_string(descriptor));
    return Void();
}

Return<void> IBase::getHashChain(getHashChain_cb _hidl_cb) {
    _hidl_cb({});
    return Void();
}

Return<void> IBase::setHALInstrumentation() {
    return Void();
}

// Not stood in: the host delivers no death notification, where a device
// calls the recipient's serviceDied() for a remote service that dies.
Return<bool> IBase::linkToDeath(const sp<hidl_death_recipient>& /*recipient*/, uint64_t /*cookie*/) {
    return false;
}

Return<void> IBase::ping() {
    return Void();
}

Return<void> IBase::getDebugInfo(getDebugInfo_cb _hidl_cb) {
    DebugInfo info;
    info.pid = getpid();
    info.ptr = 0;
    _hidl_cb(info);
    return Void();
}

Return<void> IBase::notifySyspropsChanged() {
    return Void();
}

Return<bool> IBase::unlinkToDeath(const sp<hidl_death_recipient>& /*recipient*/) {
    return false;
}

}  // namespace android::hidl::base::V1_0
