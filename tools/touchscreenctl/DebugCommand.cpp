#include "DebugCommand.h"

#include <unistd.h>

#include <cstdio>

#include "Commands.h"

namespace touchscreenctl {

using ::android::hardware::hidl_handle;
using ::android::hardware::hidl_string;
using ::android::hardware::hidl_vec;

int runDebug(ITouchscreen& hal, const std::vector<std::string>& options) {
    // The HAL writes to the descriptor itself: what stdio holds goes first.
    (void)fflush(stdout);
    native_handle_t* handle = native_handle_create(1, 0);
    if (handle == nullptr) {
        fail("cannot make a handle for the output");
        return 1;
    }
    handle->data[0] = STDOUT_FILENO;
    hidl_vec<hidl_string> args(options.begin(), options.end());
    bool ok = hal.debug(hidl_handle(handle), args).isOk();
    native_handle_delete(handle);
    if (!ok) fail("debug failed in transport: the service died or refused the call");
    return ok ? 0 : 1;
}

}  // namespace touchscreenctl
