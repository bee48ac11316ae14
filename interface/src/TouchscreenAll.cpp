// Host stand-in for the generated interface library: the base operations as
// every in-process ITouchscreen answers them, and the instances the service
// manager hands out: the object itself, or a proxy to the service's process.
#include <hidl/HostTransport.h>
#include <hidl/ServiceManagement.h>
#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

#include "TouchscreenCalls.h"

namespace vendor::orvane::hardware::touchscreen::V1_0 {

using ::android::sp;
using ::android::hardware::hidl_death_recipient;
using ::android::hardware::hidl_handle;
using ::android::hardware::hidl_string;
using ::android::hardware::hidl_vec;
using ::android::hardware::Return;
using ::android::hardware::Void;
using ::android::hidl::base::V1_0::IBase;

const char* ITouchscreen::descriptor = "vendor.orvane.hardware.touchscreen@1.0::ITouchscreen";

namespace {

// As the generated library does when it is loaded: a service process that
// registers an ITouchscreen can then serve it.
const bool kStubRegistered = (registerTouchscreenStub(), true);

}  // namespace

namespace {

sp<ITouchscreen> serviceAs(const std::string& serviceName, bool retry, bool getStub) {
    (void)kStubRegistered;
    sp<IBase> service = ::android::hardware::details::getRawServiceInternal(
            ITouchscreen::descriptor, serviceName,
            ::android::hardware::details::callFetch<ITouchscreen>, retry, getStub);
    if (service == nullptr) return nullptr;
    if (service->isRemote()) {
        return makeTouchscreenProxy(
                static_cast<::android::hardware::details::BpHwBase*>(service.get()));
    }
    // The loader has checked that the object implements this interface.
    return static_cast<ITouchscreen*>(service.get());
}

}  // namespace

sp<ITouchscreen> ITouchscreen::getService(const std::string& serviceName, bool getStub) {
    return serviceAs(serviceName, true, getStub);
}

sp<ITouchscreen> ITouchscreen::tryGetService(const std::string& serviceName, bool getStub) {
    return serviceAs(serviceName, false, getStub);
}

Return<void> ITouchscreen::interfaceChain(interfaceChain_cb _hidl_cb) {
    _hidl_cb({hidl_string(ITouchscreen::descriptor), hidl_string(IBase::descriptor)});
    return Void();
}

Return<void> ITouchscreen::debug(const hidl_handle& fd, const hidl_vec<hidl_string>& options) {
    return IBase::debug(fd, options);
}

Return<void> ITouchscreen::interfaceDescriptor(interfaceDescriptor_cb _hidl_cb) {
    _hidl_cb(hidl_string(ITouchscreen::descriptor));
    return Void();
}

Return<void> ITouchscreen::getHashChain(getHashChain_cb _hidl_cb) {
    return IBase::getHashChain(_hidl_cb);
}

Return<void> ITouchscreen::setHALInstrumentation() {
    return Void();
}

Return<bool> ITouchscreen::linkToDeath(const sp<hidl_death_recipient>& recipient, uint64_t cookie) {
    return IBase::linkToDeath(recipient, cookie);
}

Return<void> ITouchscreen::ping() {
    return Void();
}

Return<void> ITouchscreen::getDebugInfo(getDebugInfo_cb _hidl_cb) {
    return IBase::getDebugInfo(_hidl_cb);
}

Return<void> ITouchscreen::notifySyspropsChanged() {
    return Void();
}

Return<bool> ITouchscreen::unlinkToDeath(const sp<hidl_death_recipient>& recipient) {
    return IBase::unlinkToDeath(recipient);
}

}  // namespace vendor::orvane::hardware::touchscreen::V1_0
