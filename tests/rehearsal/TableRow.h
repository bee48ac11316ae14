#pragma once

#include <string>

#include "HalCalls.h"
#include "NodeCases.h"

// Runs one row of the node table on the driver: the write through the HAL's
// setter where one makes it, otherwise straight to the node; then the
// node's text and the getter's answer. |what| describes the row; false with
// |why|, which names the node, when anything differs.
bool checkRow(ITouchscreen& hal, const NodeCase& row, std::string* what, std::string* why);
