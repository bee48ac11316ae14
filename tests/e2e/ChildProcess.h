#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// What a program run to its end left behind.
struct RunResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// The command that runs |program|, a program of this build: itself, or under
// the emulator the build's tests run under when it is built for another CPU.
std::vector<std::string> commandFor(const std::string& program);

// Runs |argv| (argv[0] a path) with no standard input, in |cwd| when given,
// with |env| ("NAME=value") added to this process's environment.
RunResult runProgram(const std::vector<std::string>& argv, const std::string& cwd = "",
                     const std::vector<std::string>& env = {});

// Starts |argv| (argv[0] a path) in a process group of its own, with
// |env| added to this process's environment and no input or output; its pid,
// or -1 when it cannot.
pid_t startProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// Whether anything is mounted at or below |path| (an absolute path).
bool mountedUnder(const std::string& path);

// The number of lines in |text|.
size_t lineCount(const std::string& text);
