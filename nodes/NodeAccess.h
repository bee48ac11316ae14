#pragma once

#include <hidl/Status.h>

#include <cstddef>
#include <cstdint>

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

using ::android::hardware::Return;

// The three helpers are exported (the library hides everything else). Each
// helper opens the node, makes one transfer, closes it and logs the
// outcome. The value is 0 (or the number read) on success, -errno on failure.
// A null path (or a null buffer or data) is -EINVAL, with an error line and
// no node touched: a host's mistake must not become a crash.

// Writes |value| as "%d\n".
__attribute__((visibility("default"))) Return<int32_t> writeInt(const char* path, int32_t value);

// How much of a node readInt reads.
constexpr int32_t kReadIntLimit = 20;

// Reads the leading decimal number of the node's first kReadIntLimit bytes. A number
// beyond the 32-bit range saturates, so it can never wrap into a valid state.
__attribute__((visibility("default"))) Return<int32_t> readInt(const char* path);

// Reads at most |limit| bytes of the node's text into |buf| after zeroing
// them. |buf| must have room for one more zero byte beyond |limit|.
__attribute__((visibility("default"))) Return<int32_t> readChar(const char* path, char* buf,
                                                                int32_t limit);

// Internal to the library: the one read that readInt and readChar make,
// without their log lines, for a caller that is no node operation of the
// HAL's (the debug dump). Opens the node, reads at most |limit| bytes into
// |buf|, closes it; the number of bytes read, or -errno, with |openFailed|
// saying which step failed.
int32_t readNodeSilently(const char* path, char* buf, size_t limit, bool* openFailed);

// Internal to the library: readInt's parse of a node's text, the leading
// decimal number (atoi's rule), saturated to the 32-bit range.
int32_t parseNodeInt(const char* text);

// The error lines of one kind of node writer, each formatted with the path
// and errno.
struct NodeWriteLines {
    const char* openFailed;
    const char* writeFailed;
};

// Internal to the library, like NodeWriteLines: its format arguments are ours.
// The open / one write / close sequence that every writer shares. |notice|,
// when given, is logged at error priority once the node is open. Logs the
// failure lines and returns 0 or -errno, where a write of fewer bytes than
// |length| is -EIO; the success line is the caller's, since each writer words
// it differently.
int32_t writeNode(const char* path, const char* data, size_t length, const NodeWriteLines& lines,
                  const char* notice = nullptr);

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
