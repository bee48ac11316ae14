#include "NodeVariables.h"

#include <dlfcn.h>

#include <cstring>

#include "HalLog.h"

namespace touchscreenctl {

namespace {

// The library's own names for them; which is which is told by the path each
// holds, so that the features' table stays the one place that names a node.
constexpr const char* kSymbols[] = {
        "_ZN6vendor6orvane8hardware11touchscreen4V1_014implementation12GESTURE_PATHE",
        "_ZN6vendor6orvane8hardware11touchscreen4V1_014implementation12BIGPALM_PATHE",
        "_ZN6vendor6orvane8hardware11touchscreen4V1_014implementation20EDGE_INHIBITION_PATHE",
        "_ZN6vendor6orvane8hardware11touchscreen4V1_014implementation12PENMODE_PATHE",
        "_ZN6vendor6orvane8hardware11touchscreen4V1_014implementation18EDGE_GRIDZONE_PATHE",
};

struct NodeVariable {
    const char** variable = nullptr;
    const char* own = nullptr;  // the library's path
    std::string pointed;        // what it names while pointed
};

NodeVariable gVariables[kFeatureCount];  // indexed by Feature; set before any call

}  // namespace

void findNodeVariables(void* handle) {
    for (const char* symbol : kSymbols) {
        auto** variable = static_cast<const char**>(dlsym(handle, symbol));
        if (variable == nullptr || *variable == nullptr) continue;
        for (int i = 0; i < kFeatureCount; ++i) {
            if (strcmp(*variable, nodePath(static_cast<Feature>(i))) == 0) {
                gVariables[i].variable = variable;
                gVariables[i].own = *variable;
            }
        }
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
