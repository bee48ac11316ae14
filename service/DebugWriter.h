#pragma once

#include <string>

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

// Writes |text| to the caller's descriptor |fd|, giving up after |timeoutMs|
// without progress (a full pipe nobody reads), on a closed or unwritable
// descriptor, and on a reader that went away: EPIPE's SIGPIPE is kept from
// this thread and taken back, so it never ends the process. 0, or the errno
// that ended the write (ETIMEDOUT for the wait).
int writeDebugText(int fd, const std::string& text, int timeoutMs);

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
