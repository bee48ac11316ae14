// A library whose factory makes an object only for the instance "default", as
// one serving several instances answers each by its name: a loader that does
// not pass the instance it registers gets null.
#include <cstring>

#include "StubTouchscreen.h"

extern "C" ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen* HIDL_FETCH_ITouchscreen(
        const char* name) {
    if (name == nullptr || strcmp(name, "default") != 0) return nullptr;
    return new StubTouchscreen();
}
