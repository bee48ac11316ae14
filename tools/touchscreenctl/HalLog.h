#pragma once

#include <string>

namespace touchscreenctl {

// The tool's own liblog logger: each HAL log line printed as one clean line
// on stderr ("I: success to read ..."), and the last failure kept so that the
// tool's own error can say why a call failed, even when the lines are hidden.
struct LogStyle {
    bool quiet = false;    // print nothing, keep the failures
    bool verbose = false;  // add pid, tid and time
};

void installHalLogger(const LogStyle& style);

// Forgets the failure kept so far; called before each HAL call.
void clearHalFailure();
// The last error line since clearHalFailure(), without its newline and with
// the errno named, e.g. "... errno = 22 (EINVAL: Invalid argument)"; empty
// when the HAL logged no error.
std::string lastHalFailure();

// "EINVAL: Invalid argument" for 22.
std::string errnoDescription(int err);
// A log line with "errno = N" at its end gets " (NAME: text)" after it.
std::string annotateErrno(const std::string& line);

}  // namespace touchscreenctl
