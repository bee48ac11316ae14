#pragma once

#include "FeatureTable.h"

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

// Relative on purpose: the host's working directory decides what they name
// (/proc on a device, whose hosts run from /). Every operation reads them
// afresh; anything that repoints them must do so before calls start.
// Exported, like the helpers: the library is built with hidden visibility.
extern __attribute__((visibility("default"))) const char* GESTURE_PATH;
extern __attribute__((visibility("default"))) const char* BIGPALM_PATH;
extern __attribute__((visibility("default"))) const char* EDGE_INHIBITION_PATH;
extern __attribute__((visibility("default"))) const char* PENMODE_PATH;
extern __attribute__((visibility("default"))) const char* EDGE_GRIDZONE_PATH;

// The path variable of a feature's row, for what repoints or reads them all.
// A row without its case here does not build.
inline const char** pathVariable(features::FeatureId id) {
    switch (id) {
        case features::FeatureId::kDoubleGesture:
            return &GESTURE_PATH;
        case features::FeatureId::kBigPalm:
            return &BIGPALM_PATH;
        case features::FeatureId::kEdgeInhibition:
            return &EDGE_INHIBITION_PATH;
        case features::FeatureId::kPen:
            return &PENMODE_PATH;
        case features::FeatureId::kEdgeGridZone:
            return &EDGE_GRIDZONE_PATH;
    }
    return nullptr;
}

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
