#pragma once

#include <string>
#include <vector>

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

// The text of debug(): the state of every feature, or the options.
std::string debugStateText();
std::string debugHelpText();

// One line for an option debug() does not know.
std::string debugUnknownOptionLine(const std::string& option);

// |text| with its bytes visible, in double quotes: C escapes for control
// bytes, quotes and backslashes, \xHH for the rest below 0x20 and from 0x7f.
std::string debugQuoted(const std::string& text);

// "ENOENT" for 2, "errno 200" for a number without a name here.
std::string errnoName(int err);

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
