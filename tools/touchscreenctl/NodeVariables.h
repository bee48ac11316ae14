#pragma once

#include <string>

#include "Features.h"

namespace touchscreenctl {

// The library's exported node paths (GESTURE_PATH and the others), which
// it reads afresh at every call. A writer points a feature's at the
// descriptor it has checked (/proc/self/fd/N), so that the HAL's open by
// path reaches that very file, whatever is renamed over the node meanwhile.

// Finds the variables in the library loaded as |handle|; those it lacks are
// never pointed.
void findNodeVariables(void* handle);

// Points the feature's variable at |path| (kept until reset); false when the
// library has none, and the HAL then opens the node by its own path.
bool pointNodeVariable(Feature feature, const std::string& path);

// Back to the library's own path.
void resetNodeVariable(Feature feature);

// What the HAL opens for the feature now: |path| as pointed, or the node's.
std::string halPath(Feature feature);

}  // namespace touchscreenctl
