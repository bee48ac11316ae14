#pragma once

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

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
