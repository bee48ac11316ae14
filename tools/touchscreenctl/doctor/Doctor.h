#pragma once

#include "Features.h"

namespace touchscreenctl {

// Checks every node from the working directory and prints what it found,
// as a table or as JSON; with |write| also tries each feature. 0 when every
// node is usable, 1 when there is a finding.
int runDoctor(ITouchscreen& hal, bool json, bool write);

}  // namespace touchscreenctl
