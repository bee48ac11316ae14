// Host stand-in for the header that the HIDL compiler generates from
// ITouchscreen.hal. A test keeps the feature methods in the compiler's order.
#pragma once

#include <android/hidl/base/1.0/IBase.h>
#include <hidl/HidlSupport.h>
#include <hidl/Status.h>
#include <utils/StrongPointer.h>

#include <cstdint>
#include <functional>
#include <string>

namespace vendor::orvane::hardware::touchscreen::V1_0 {

struct ITouchscreen : public ::android::hidl::base::V1_0::IBase {
    static const char* descriptor;

    // Not stood in, as nothing here uses them: the overloads of both that
    // take a const char*, a hidl_string or only getStub; registerAsService(),
    // registerForNotifications() and castFrom().
    //
    // The instance |serviceName| as the service manager hands it out, or null
    // when the device does not declare or cannot load it. As the platform's:
    // for an instance declared hwbinder, getService() waits for the service
    // to register, without end, and tryGetService() answers at once.
    static ::android::sp<ITouchscreen> getService(const std::string& serviceName = "default",
                                                  bool getStub = false);
    static ::android::sp<ITouchscreen> tryGetService(const std::string& serviceName = "default",
                                                     bool getStub = false);

    bool isRemote() const override { return false; }

    // The interface library implements these for every ITouchscreen.
    ::android::hardware::Return<void> interfaceChain(interfaceChain_cb _hidl_cb) override;
    ::android::hardware::Return<void> debug(
            const ::android::hardware::hidl_handle& fd,
            const ::android::hardware::hidl_vec<::android::hardware::hidl_string>& options) override;
    ::android::hardware::Return<void> interfaceDescriptor(interfaceDescriptor_cb _hidl_cb) override;
    ::android::hardware::Return<void> getHashChain(getHashChain_cb _hidl_cb) override;
    ::android::hardware::Return<void> setHALInstrumentation() override;
    ::android::hardware::Return<bool> linkToDeath(
            const ::android::sp<::android::hardware::hidl_death_recipient>& recipient,
            uint64_t cookie) override;
    ::android::hardware::Return<void> ping() override;
    ::android::hardware::Return<void> getDebugInfo(getDebugInfo_cb _hidl_cb) override;
    ::android::hardware::Return<void> notifySyspropsChanged() override;
    ::android::hardware::Return<bool> unlinkToDeath(
            const ::android::sp<::android::hardware::hidl_death_recipient>& recipient) override;

    virtual ::android::hardware::Return<bool> setDoubleGesture(bool enable) = 0;
    virtual ::android::hardware::Return<int32_t> getDoubleGesture() = 0;
    virtual ::android::hardware::Return<bool> setBigPalm(int32_t mode) = 0;
    virtual ::android::hardware::Return<int32_t> getBigPalm() = 0;
    virtual ::android::hardware::Return<bool> setEdgeInhibition(int32_t direction) = 0;
    virtual ::android::hardware::Return<int32_t> getEdgeInhibition() = 0;
    virtual ::android::hardware::Return<bool> setPenMode(bool enable, int32_t type) = 0;
    virtual ::android::hardware::Return<int32_t> getPenMode() = 0;
    virtual ::android::hardware::Return<bool> setEdgeGridZone(
            const ::android::hardware::hidl_string& zone) = 0;
    using getEdgeGridZone_cb = std::function<void(const ::android::hardware::hidl_string& zone)>;
    virtual ::android::hardware::Return<void> getEdgeGridZone(getEdgeGridZone_cb _hidl_cb) = 0;
};

}  // namespace vendor::orvane::hardware::touchscreen::V1_0
