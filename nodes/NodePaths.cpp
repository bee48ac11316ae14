/*
 * Gives the node paths their starting values; the pointers themselves are not const, so they can
 * be repointed at run time.
 */
#include "NodePaths.h"

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

const char* GESTURE_PATH = "proc/gesture_control";
const char* BIGPALM_PATH = "proc/game_mode";
const char* EDGE_INHIBITION_PATH = "proc/panel_direction";
const char* PENMODE_PATH = "proc/support_pen";
const char* EDGE_GRIDZONE_PATH = "proc/edge_grid_zone";

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
