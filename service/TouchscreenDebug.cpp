#include <log/log.h>

#include <string>

#include "DebugText.h"
#include "DebugWriter.h"
#include "Touchscreen.h"

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

namespace {

// How long a caller that does not read may hold the call.
constexpr int kDebugWriteTimeoutMs = 1000;

bool isHelp(const hidl_string& option) {
    return option == "-h" || option == "--help";
}

}  // namespace

// Platform HALs print the state for an option they do not know, after a
// line that says so; only a request for help replaces it.
Return<void> Touchscreen::debug(const hidl_handle& fd, const hidl_vec<hidl_string>& options) {
    const native_handle_t* handle = fd.getNativeHandle();
    if (handle == nullptr || handle->numFds < 1) {
        __android_log_print(ANDROID_LOG_ERROR, nullptr, "debug: no descriptor to write to\n");
        return Void();
    }
    std::string text;
    bool help = false;
    for (const hidl_string& option : options) {
        if (isHelp(option)) {
            help = true;
        } else {
            text += debugUnknownOptionLine(option);
        }
    }
    text += help ? debugHelpText() : debugStateText();
    int err = writeDebugText(handle->data[0], text, kDebugWriteTimeoutMs);
    if (err != 0) {
        __android_log_print(ANDROID_LOG_ERROR, nullptr, "debug: cannot write to fd %d: %s\n",
                            handle->data[0], errnoName(err).c_str());
    }
    return Void();
}

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
