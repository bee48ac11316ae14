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
// touchscreenctl's quoted() keeps valid UTF-8 as it is; this one escapes
// every byte from 0x7f, UTF-8 included, so that a dump is plain ASCII in a
// bug report and in lshal's output, whatever reads them. The library shares
// no code with the tool, which does not ship in it.
std::string debugQuoted(const std::string& text);

// "ENOENT" for 2, "errno 200" for a number without a name here.
std::string errnoName(int err);

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
