#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FeatureTable.h"

// The feature table's interface, whose methods are every row's.
using ::vendor::orvane::hardware::touchscreen::features::ITouchscreen;

// The driver's nodes as the HAL's methods reach them.
struct NodeMethods {
    const char* node;    // file name under /proc, e.g. "game_mode"
    const char* setter;  // e.g. "setBigPalm"
    const char* getter;  // e.g. "getBigPalm"
    const char* writer;  // the prefix of the setter's log lines
};

// A row of the feature table each, in its order.
const std::vector<NodeMethods>& nodeMethods();

// A setter with the argument that makes it write given bytes.
struct SetterCall {
    std::string name;  // e.g. "setBigPalm(3)"
    std::function<bool(ITouchscreen&)> call;
};

// The call that writes exactly |write| to |node|; false when no setter
// writes those bytes (a text with a zero byte, "+1\n", a pen command with
// a newline).
bool setterFor(const std::string& node, const std::string& write, SetterCall* call);

// A setter's call with an argument it writes on every node (true, 0, off, a
// short zone), for checks that care about the outcome of the open alone.
SetterCall anySetter(const std::string& node);

// What the node's getter answers: the feature code in decimal, or the zone
// text (the HAL's failure text when it cannot read the node).
std::string getterResult(ITouchscreen& hal, const std::string& node);
