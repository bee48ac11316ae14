#include "NodeVariables.h"

#include <dlfcn.h>

#include <cstring>

#include "HalLog.h"

namespace touchscreenctl {

namespace {

namespace features = ::vendor::orvane::hardware::touchscreen::features;

struct NodeVariable {
    const char** variable = nullptr;
    const char* own = nullptr;  // the library's path
    std::string pointed;        // what it names while pointed
};

NodeVariable gVariables[kFeatureCount];  // indexed by Feature; set before any call

}  // namespace

// Each row names its variable; one that holds another path than the row's
// node (a library of another build) is left alone.
void findNodeVariables(void* handle) {
    for (int i = 0; i < kFeatureCount; ++i) {
        const auto& row = features::kFeatureRows[i];
        auto** variable =
                static_cast<const char**>(dlsym(handle, features::pathVariableSymbol(row).c_str()));
        if (variable == nullptr || *variable == nullptr) continue;
        if (strcmp(*variable, nodePath(static_cast<Feature>(i))) != 0) continue;
        gVariables[i].variable = variable;
        gVariables[i].own = *variable;
    }
}

bool pointNodeVariable(Feature feature, const std::string& path) {
    NodeVariable& entry = gVariables[static_cast<int>(feature)];
    if (entry.variable == nullptr) return false;
    entry.pointed = path;
    *entry.variable = entry.pointed.c_str();
    // The HAL's lines then name the descriptor: the tool's name the node.
    nameInHalLines(entry.pointed, nodePath(feature));
    return true;
}

void resetNodeVariable(Feature feature) {
    NodeVariable& entry = gVariables[static_cast<int>(feature)];
    if (entry.variable == nullptr) return;
    *entry.variable = entry.own;
}

std::string halPath(Feature feature) {
    const NodeVariable& entry = gVariables[static_cast<int>(feature)];
    return entry.variable != nullptr ? *entry.variable : nodePath(feature);
}

}  // namespace touchscreenctl
