#pragma once

#include <string>
#include <vector>

#include "Features.h"

namespace touchscreenctl {

// One node to put back, as the restore command's word gives it.
struct RestoreEntry {
    Feature feature;
    std::string text;
};

// `restore NODE=TEXT...`: puts each node back to TEXT, as doctor --write
// does (under the same lock, the same checks of the folders and the node,
// and the same bound), and says for each whether it reads TEXT again.
// 0 when every node does.
int runRestore(ITouchscreen& hal, const std::vector<RestoreEntry>& entries);

}  // namespace touchscreenctl
