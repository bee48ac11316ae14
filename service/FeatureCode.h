#pragma once

#include <cstdint>

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

// What every getter reports besides a recognised state (0 and up).
constexpr int32_t kCodeUnrecognised = -1;
constexpr int32_t kCodeUnreadable = -2;

// The bytes an integer node's state is read from, as readInt reads them.
constexpr int32_t kStateTextSize = 20;

// atoi's white space.
constexpr bool isStateSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Maps a node's text to a feature code for a node whose states are
// 0..highest. Unlike atoi, text without a leading number, and a negative
// number, are unrecognised rather than state 0 or a failure: the driver said
// something the HAL does not know. Leading white space and a '+' are skipped,
// and anything after the digits is ignored, as atoi does.
constexpr int32_t stateCode(const char* text, int32_t highest) {
    while (isStateSpace(*text)) ++text;
    if (*text == '+') ++text;
    if (*text < '0' || *text > '9') return kCodeUnrecognised;
    int64_t state = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        state = state * 10 + (*text - '0');
        if (state > highest) return kCodeUnrecognised;
    }
    return static_cast<int32_t>(state);
}

// Reads an integer node and maps its text with stateCode; kCodeUnreadable
// when the read fails.
int32_t readStateCode(const char* path, int32_t highest);

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
