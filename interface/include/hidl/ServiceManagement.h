// Host stand-in for the HIDL runtime's service lookup. On a device the
// service manager answers from the VINTF manifest and hwbinder; on a host the
// manifest is a file, or a folder of fragments, named by $HIDL_VINTF_MANIFEST
// (default /vendor/etc/vintf/manifest, where the vendor image's fragments
// lie), an instance declared hwbinder is the service's (<hidl/HostTransport.h>)
// and one declared passthrough is loaded in process by the passthrough loader
// (<hidl/LegacySupport.h>).
//
// What a device shows and the host does not: the caller's SELinux find rule
// (a caller the policy hides a service from finds none, which the host answers
// as a service not registered); without a service manager (no
// $HIDL_HWSERVICE_DIR) getAllHalInstanceNames still reads the manifest and a
// hwbinder lookup answers null at once, where a device would wait for
// hwservicemanager; a waiting getService() looks again every 50 ms, where
// libhidl's is woken by the registration.
#pragma once

#include <android/hidl/base/1.0/IBase.h>
#include <utils/Errors.h>
#include <utils/StrongPointer.h>

#include <string>
#include <vector>

namespace android::hardware {

// The instances that the manifest declares for |descriptor|
// ("package@major.minor::IName"), a declared later minor version included.
std::vector<std::string> getAllHalInstanceNames(const std::string& descriptor);

namespace details {

using FetchCall = sp<::android::hidl::base::V1_0::IBase> (*)(void* fetch, const char* name);

// Calls a library's HIDL_FETCH_ symbol as the type it has there, which only
// the caller's template knows.
template <class Interface>
sp<::android::hidl::base::V1_0::IBase> callFetch(void* fetch, const char* name) {
    return reinterpret_cast<Interface* (*)(const char*)>(fetch)(name);
}

// The passthrough loader: the object that <package>@<version>-impl.so's
// HIDL_FETCH_<interface> makes for |serviceName|, checked to implement
// |expectInterfaceName|. Null with the reason logged and in |status| when
// there is none.
sp<::android::hidl::base::V1_0::IBase> getPassthroughServiceImplementation(
        const std::string& interfaceName, const std::string& expectInterfaceName,
        FetchCall callFetch, const std::string& serviceName, status_t* status);

// What a generated getService() (|retry|) and tryGetService() ask: the
// instance when the manifest declares it (any instance for a stub). One
// declared hwbinder is the service's: with |retry| this waits, without end,
// until it is registered, as the platform does; without, it answers at once.
// An undeclared instance is null at once, with no line in the caller's log,
// as on a device.
sp<::android::hidl::base::V1_0::IBase> getRawServiceInternal(const std::string& descriptor,
                                                             const std::string& instance,
                                                             FetchCall callFetch, bool retry,
                                                             bool getStub);

}  // namespace details

}  // namespace android::hardware
