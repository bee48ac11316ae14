#pragma once

#include <string>
#include <vector>

#include "LogCapture.h"

// The library's log lines as a check shows them: "a; b", or "nothing".
std::string loggedText(const std::vector<LogLine>& lines);

// Whether |lines| hold |text| (without its newline) at error priority, with
// the null tag.
bool loggedError(const std::vector<LogLine>& lines, const std::string& text);
