// The HAL served binderized: the platform's passthrough loader opens the
// implementation library and registers ITouchscreen/default, and this process
// then serves it until init stops it.
#define LOG_TAG "vendor.orvane.hardware.touchscreen@1.0-service"

#include <hidl/LegacySupport.h>
#include <log/log.h>
#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

using ::android::hardware::defaultPassthroughServiceImplementation;
using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;

int main() {
    // Sets up the one-thread pool that this thread then joins. Returns only
    // when the service could not be loaded or registered; the exit makes init
    // restart it, with this line and the loader's reason.
    android::status_t status = defaultPassthroughServiceImplementation<ITouchscreen>();
    ALOGE("ITouchscreen/default not registered (status %d), exiting", status);
    return 1;
}
