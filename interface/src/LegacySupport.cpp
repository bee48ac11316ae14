// Host stand-in for the platform's passthrough loader and service
// registration. Each failure is logged once, naming what was looked for, and
// reported to the caller, which decides whether the process goes on.
#define LOG_TAG "HidlPassthrough"

#include <android/hidl/base/1.0/IBase.h>
#include <dlfcn.h>
#include <hidl/HostTransport.h>
#include <hidl/LegacySupport.h>
#include <log/log.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "DeclaredTransport.h"

namespace android::hardware::details {

namespace {

using ::android::hidl::base::V1_0::IBase;

constexpr char kHwDirVariable[] = "HIDL_PASSTHROUGH_HW_DIR";
constexpr char kDefaultHwDir[] = "/vendor/lib64/hw";

// What registration stands for here: the object lives as long as the process,
// as a registered service does for the service manager.
std::mutex gRegistryLock;
std::map<std::string, sp<IBase>> gRegistry;

std::string hwDir() {
    const char* dir = getenv(kHwDirVariable);
    return dir != nullptr && dir[0] != '\0' ? dir : kDefaultHwDir;
}

// "pkg@1.0::IFoo" names the library pkg@1.0-impl.so and the factory HIDL_FETCH_IFoo.
bool splitDescriptor(const std::string& descriptor, std::string* package,
                     std::string* interfaceType) {
    size_t separator = descriptor.find("::");
    if (separator == std::string::npos || separator == 0) return false;
    *package = descriptor.substr(0, separator);
    *interfaceType = descriptor.substr(separator + 2);
    return !interfaceType->empty() && package->find('@') != std::string::npos;
}

bool implements(const sp<IBase>& service, const std::string& expectInterfaceName) {
    bool found = false;
    service->interfaceChain([&](const hidl_vec<hidl_string>& chain) {
        found = std::any_of(chain.begin(), chain.end(), [&](const hidl_string& descriptor) {
            return expectInterfaceName == descriptor.c_str();
        });
    });
    return found;
}

sp<IBase> fetchFromLibrary(const std::string& path, const std::string& symbol, FetchCall callFetch,
                           const std::string& serviceName) {
    void* handle = dlopen(path.c_str(), RTLD_LAZY);
    if (handle == nullptr) {
        ALOGE("passthrough: cannot load %s: %s", path.c_str(), dlerror());
        return nullptr;
    }
    void* fetch = dlsym(handle, symbol.c_str());
    if (fetch == nullptr) {
        ALOGE("passthrough: %s has no symbol %s", path.c_str(), symbol.c_str());
        dlclose(handle);
        return nullptr;
    }
    // The library stays loaded for as long as the object it made may be used.
    sp<IBase> service = callFetch(fetch, serviceName.c_str());
    if (service == nullptr) {
        ALOGE("passthrough: %s(\"%s\") in %s returned null", symbol.c_str(), serviceName.c_str(),
              path.c_str());
    }
    return service;
}

}  // namespace

sp<IBase> getPassthroughServiceImplementation(const std::string& interfaceName,
                                              const std::string& expectInterfaceName,
                                              FetchCall callFetch, const std::string& serviceName,
                                              status_t* status) {
    std::string package;
    std::string interfaceType;
    if (!splitDescriptor(interfaceName, &package, &interfaceType)) {
        ALOGE("passthrough: %s is not a package@version::IName descriptor", interfaceName.c_str());
        *status = BAD_VALUE;
        return nullptr;
    }
    const std::string path = hwDir() + "/" + package + "-impl.so";
    sp<IBase> service =
            fetchFromLibrary(path, "HIDL_FETCH_" + interfaceType, callFetch, serviceName);
    if (service == nullptr) {
        *status = NAME_NOT_FOUND;
        return nullptr;
    }
    if (!implements(service, expectInterfaceName)) {
        ALOGE("passthrough: the object from %s does not implement %s", path.c_str(),
              expectInterfaceName.c_str());
        *status = BAD_TYPE;
        return nullptr;
    }
    *status = OK;
    return service;
}

status_t registerPassthroughServiceImplementation(const std::string& interfaceName,
                                                  const std::string& expectInterfaceName,
                                                  FetchCall callFetch,
                                                  const std::string& serviceName) {
    status_t status = OK;
    sp<IBase> service = getPassthroughServiceImplementation(interfaceName, expectInterfaceName,
                                                            callFetch, serviceName, &status);
    // As the platform's: the object not had, for whatever reason, is EXIT_FAILURE.
    if (service == nullptr) return EXIT_FAILURE;
    // As the platform's registerAsService(): with a service manager, only an
    // instance that the manifest declares hwbinder may register. Without one
    // (no $HIDL_HWSERVICE_DIR, as in the boot rehearsal) the host registers in
    // process anything, where a device would wait for hwservicemanager.
    if (hasHostServiceManager() && declaredTransport(interfaceName, serviceName) != "hwbinder") {
        ALOGE("Service %s/%s must be in VINTF manifest in order to register/get.",
              interfaceName.c_str(), serviceName.c_str());
        ALOGE("Could not register service %s/%s (%d).", interfaceName.c_str(), serviceName.c_str(),
              UNKNOWN_ERROR);
        return UNKNOWN_ERROR;
    }
    std::lock_guard<std::mutex> hold(gRegistryLock);
    if (!serveHostService(interfaceName, serviceName, service)) return UNKNOWN_ERROR;
    gRegistry[interfaceName + "/" + serviceName] = service;
    ALOGI("registered %s/%s", interfaceName.c_str(), serviceName.c_str());
    return OK;
}

}  // namespace android::hardware::details
