// Host stand-in for the HIDL runtime's passthrough service support. Its loader
// does what the platform's does for a passthrough HAL that is served
// binderized: open <package>@<version>-impl.so from the hw directory, look up
// HIDL_FETCH_<interface>, call it with the instance name, check the object is
// the interface asked for and register it. On the host the hw directory is
// $HIDL_PASSTHROUGH_HW_DIR (default /vendor/lib64/hw) and the service manager
// is a table of this process.
#pragma once

#include <android/hidl/base/1.0/IBase.h>
#include <hidl/HidlTransportSupport.h>
#include <hidl/ServiceManagement.h>
#include <utils/Errors.h>
#include <utils/StrongPointer.h>

#include <cstddef>
#include <string>

namespace android::hardware {

namespace details {

__attribute__((warn_unused_result)) status_t registerPassthroughServiceImplementation(
        const std::string& interfaceName, const std::string& expectInterfaceName,
        FetchCall callFetch, const std::string& serviceName);

}  // namespace details

template <class Interface, class ExpectInterface = Interface>
__attribute__((warn_unused_result)) status_t registerPassthroughServiceImplementation(
        const std::string& name = "default") {
    return details::registerPassthroughServiceImplementation(
            Interface::descriptor, ExpectInterface::descriptor, details::callFetch<Interface>, name);
}

// Returns only on failure: once registered, the caller serves until it dies.
template <class Interface, class ExpectInterface = Interface>
__attribute__((warn_unused_result)) status_t defaultPassthroughServiceImplementation(
        const std::string& name, size_t maxThreads = 1) {
    configureRpcThreadpool(maxThreads, true /* callerWillJoin */);
    status_t result = registerPassthroughServiceImplementation<Interface, ExpectInterface>(name);
    if (result != OK) return result;
    joinRpcThreadpool();
    return UNKNOWN_ERROR;
}

template <class Interface, class ExpectInterface = Interface>
__attribute__((warn_unused_result)) status_t defaultPassthroughServiceImplementation(
        size_t maxThreads = 1) {
    return defaultPassthroughServiceImplementation<Interface, ExpectInterface>("default",
                                                                               maxThreads);
}

}  // namespace android::hardware
