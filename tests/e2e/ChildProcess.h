#pragma once

#include <string>
#include <vector>

// What a program run to its end left behind.
struct RunResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs |argv| (argv[0] a path) with no standard input, in |cwd| when given,
// with |env| ("NAME=value") added to this process's environment.
RunResult runProgram(const std::vector<std::string>& argv, const std::string& cwd = "",
                     const std::vector<std::string>& env = {});

// Whether anything is mounted at or below |path| (an absolute path).
bool mountedUnder(const std::string& path);

// The number of lines in |text|.
size_t lineCount(const std::string& text);
