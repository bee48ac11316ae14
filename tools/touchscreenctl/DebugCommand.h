#pragma once

#include <string>
#include <vector>

#include "Features.h"

namespace touchscreenctl {

// `debug [OPTION...]`: the HAL's own dump, as `lshal debug` shows it, written
// by the HAL straight to this tool's standard output. 0, or 1 when the call
// failed in transport.
int runDebug(ITouchscreen& hal, const std::vector<std::string>& options);

}  // namespace touchscreenctl
