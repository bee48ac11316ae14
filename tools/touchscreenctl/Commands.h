#pragma once

#include "CommandLine.h"
#include "Features.h"

namespace touchscreenctl {

// Runs status, get, set or doctor; returns the exit status. A failure
// prints the tool's own error, with the HAL's reason in it.
int runCommand(ITouchscreen& hal, const Options& options);

// "touchscreenctl: MESSAGE" on stderr.
void fail(const std::string& message);

}  // namespace touchscreenctl
