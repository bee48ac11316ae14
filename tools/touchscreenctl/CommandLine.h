#pragma once

#include <FaultOption.h>

#include <string>
#include <vector>

#include "Features.h"

namespace touchscreenctl {

enum class Command { kHelp, kStatus, kGet, kSet };

struct Options {
    std::string library;  // empty: the one built beside this tool
    std::string root = "/";
    bool simulate = false;
    bool quiet = false;
    std::vector<touchpanel::Fault> faults;
    Command command = Command::kHelp;
    Feature feature = Feature::kDoubleGesture;
    Setting setting;
    std::string value;  // as given, for messages
};

extern const char kHelpText[];

// Checks the whole command line before anything is loaded or touched. False
// with a one-line message in |error| that says what is wrong and what is
// accepted.
bool parseCommandLine(int argc, char** argv, Options* options, std::string* error);

}  // namespace touchscreenctl
