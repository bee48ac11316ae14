#pragma once

#include <cstdint>
#include <cstring>

#include "FeatureTable.h"

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

// What every getter reports besides a recognised state (0 and up).
constexpr int32_t kCodeUnrecognised = -1;
constexpr int32_t kCodeUnreadable = -2;

// The highest state of each integer feature; the driver refuses the rest.
constexpr int32_t kBigPalmHighest = features::featureRow(features::FeatureId::kBigPalm).highest;
constexpr int32_t kEdgeInhibitionHighest =
        features::featureRow(features::FeatureId::kEdgeInhibition).highest;
// getPenMode reports whether the pen is enabled, not which pen.
constexpr int32_t kPenHighest = features::featureRow(features::FeatureId::kPen).highest;

// What getEdgeGridZone hands back when its read fails.
constexpr char kGridZoneFailure[] = "fail to getEdgeGridZone";

// The gesture's text: the driver reports it as a word, though it takes a digit.
inline int32_t gestureCode(const char* text) {
    if (strncmp(text, "enable", strlen("enable")) == 0) return 1;
    if (strncmp(text, "disable", strlen("disable")) == 0) return 0;
    return kCodeUnrecognised;
}

// Maps a readInt result to a feature code for a node whose states are
// 0..highest. A negative number cannot be told from a failed read, so both
// are unreadable; a text without digits reads as 0, as atoi has it.
constexpr int32_t stateCode(int32_t read, int32_t highest) {
    if (read < 0) return kCodeUnreadable;
    return read <= highest ? read : kCodeUnrecognised;
}

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
