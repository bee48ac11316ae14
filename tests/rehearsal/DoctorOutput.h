#pragma once

#include <string>

// Readers of touchscreenctl doctor's report, whose lines on each node follow
// a "FEATURE  proc/NODE" line.

// The lines on one node, e.g. "game_mode"; empty when there are none.
std::string doctorSection(const std::string& report, const std::string& node);

// Each finding with the node it is about, e.g. "big-palm  proc/game_mode:
// the service ... may not open it"; "no finding reported" when none.
std::string doctorFindings(const std::string& report);
