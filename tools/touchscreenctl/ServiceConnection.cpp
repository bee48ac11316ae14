/*
 * Looks up a touchscreen service by instance name and turns a missing one into a message for the
 * user.
 */
#include "ServiceConnection.h"

namespace touchscreenctl {

::android::sp<ITouchscreen> connectService(const std::string& instance, std::string* error) {
    ::android::sp<ITouchscreen> hal = ITouchscreen::getService(instance);
    // On success the error string is left untouched, so callers must test the pointer.
    if (hal != nullptr) return hal;
    *error = "no service answers for ITouchscreen/" + instance +
             ": check `lshal | grep touchscreen`, the manifest fragment "
             "vendor.orvane.hardware.touchscreen@1.0-service.xml, and the service's line in "
             "`logcat -b all | grep touchscreen`";
    return nullptr;
}

}  // namespace touchscreenctl
