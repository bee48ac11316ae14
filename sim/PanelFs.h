#pragma once

#define FUSE_USE_VERSION 31
#include <fuse.h>

namespace touchpanel {

// The file-system callbacks. Each expects the SimulatedPanel as libfuse's
// private data.
const fuse_operations& panelOperations();

}  // namespace touchpanel
