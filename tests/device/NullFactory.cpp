// A library whose factory fails and says so with null.
#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

extern "C" ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen* HIDL_FETCH_ITouchscreen(
        const char* /* name */) {
    return nullptr;
}
