#pragma once

#include <cstdint>

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

// What every getter reports besides a recognised state (0 and up).
constexpr int32_t kCodeUnrecognised = -1;
constexpr int32_t kCodeUnreadable = -2;

// Maps a readInt result to a feature code for a node whose states are
// 0..highest. A negative number cannot be told from a failed read, so both
// are unreadable; a text without digits reads as 0, as atoi has it.
constexpr int32_t stateCode(int32_t read, int32_t highest) {
    if (read < 0) return kCodeUnreadable;
    return read <= highest ? read : kCodeUnrecognised;
}

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
