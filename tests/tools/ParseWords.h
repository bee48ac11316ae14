// The tool's command line parsed from words, as main() would parse them, for
// the tests of what each word asks for.
#pragma once

#include <string>
#include <vector>

#include "CommandLine.h"

struct Parsed {
    bool ok;
    touchscreenctl::Options options;
    std::string error;
};

// |words| after the program's name, with "/start" as the working directory.
Parsed parse(std::vector<std::string> words);
