#pragma once

#include "NodeCheck.h"

namespace touchscreenctl {

// Fills |report|'s findings, each with its fix, from what checkNode saw.
void judgeNode(NodeReport* report);

}  // namespace touchscreenctl
