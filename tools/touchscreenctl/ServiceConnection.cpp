/*
 * Looks for a service instance in two steps, so that each kind of failure gets its own advice:
 * first among the declared names, then by repeated lookups until a deadline. A service that is
 * found comes back wrapped, with the bound passed on for its calls. Separately, a relative
 * manifest path in the environment is made absolute, which has to happen before the working
 * directory changes and before threads start.
 */
#include "ServiceConnection.h"

#include <hidl/ServiceManagement.h>
#include <stdlib.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "BoundedService.h"
#include "doctor/NodeBound.h"

namespace touchscreenctl {

namespace {

constexpr std::chrono::milliseconds kLookAgain(100);
constexpr char kManifestFragment[] = "vendor.orvane.hardware.touchscreen@1.0-service.xml";
constexpr char kManifestVariable[] = "HIDL_VINTF_MANIFEST";

bool declared(const std::string& instance) {
    std::vector<std::string> instances =
            ::android::hardware::getAllHalInstanceNames(ITouchscreen::descriptor);
    return std::find(instances.begin(), instances.end(), instance) != instances.end();
}

// tryGetService() in a loop: getService() would wait without end for a
// declared instance whose service is stopped or not yet registered.
::android::sp<ITouchscreen> registeredWithin(const std::string& instance,
                                             std::chrono::milliseconds bound) {
    // A steady clock, so that setting the device's time cannot stretch or cut the wait. The first
    // lookup comes before any check of the deadline, and one more follows the last sleep: with a
    // bound of 250 ms, lookups start at about 0, 100, 200 and 300 ms.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    ::android::sp<ITouchscreen> hal = ITouchscreen::tryGetService(instance);
    while (hal == nullptr && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kLookAgain);
        hal = ITouchscreen::tryGetService(instance);
    }
    return hal;
}

}  // namespace

::android::sp<ITouchscreen> connectService(const std::string& instance, std::string* error) {
    const std::chrono::milliseconds bound = kNodeBound;
    // Checked first, so that a misspelt or undeclared instance fails without waiting out the
    // bound.
    if (!declared(instance)) {
        *error = serviceName(instance) + " is not declared in the device's VINTF manifest: check " +
                 "the manifest fragment " + kManifestFragment + " (`lshal` lists what is declared)";
        return nullptr;
    }
    ::android::sp<ITouchscreen> hal = registeredWithin(instance, bound);
    if (hal != nullptr) return boundedService(hal, instance, bound);
    // Not registered, or hidden from this process by SELinux: the caller
    // cannot tell them apart.
    *error = serviceName(instance) + " is declared but no service answered within " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(bound).count()) +
             " s: check " + serviceStateToCheck() +
             ", the service's line in `logcat -b all | grep touchscreen`, and the caller's " +
             "SELinux find rule (hal_client_domain(<its domain>, hal_touchscreen); `avc: denied " +
             "{ find }` in logcat)";
    return nullptr;
}

void resolveManifestVariable(const std::string& startDirectory) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): before any thread starts
    const char* path = getenv(kManifestVariable);
    // An empty value stays empty: joined to the directory, it would name the directory itself.
    if (path == nullptr || path[0] == '\0' || path[0] == '/') return;
    // NOLINTNEXTLINE(concurrency-mt-unsafe): before any thread starts
    (void)setenv(kManifestVariable, (startDirectory + "/" + path).c_str(), 1);
}

}  // namespace touchscreenctl
