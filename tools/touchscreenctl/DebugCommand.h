#pragma once

#include <string>
#include <vector>

#include "Features.h"

namespace touchscreenctl {

// `debug [OPTION...]`: the HAL's own dump, as `lshal debug` shows it, written
// by the HAL to a pipe of this tool's and copied to its standard output. 0,
// or 1 when the call failed in transport or the output was lost.
int runDebug(ITouchscreen& hal, const std::vector<std::string>& options);

}  // namespace touchscreenctl
