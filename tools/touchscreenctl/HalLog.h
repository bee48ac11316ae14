#pragma once

#include <string>

namespace touchscreenctl {

// The tool's own liblog logger: each HAL log message printed as one line on
// stderr ("I: success to read ..."), its control bytes escaped as quoted()
// does, and the last failure kept so that the tool's own error can say why a
// call failed, even when the lines are hidden.
struct LogStyle {
    bool quiet = false;    // print nothing, keep the failures
    bool verbose = false;  // add pid, tid and time
};

void installHalLogger(const LogStyle& style);

// Forgets the failure kept so far; called before each HAL call.
void clearHalFailure();
// Whether the HAL logged an error line since clearHalFailure(): what it
// logs, not what it hands back, tells whether a call failed.
bool halFailed();
// The last error line since clearHalFailure(), escaped as a log line is and
// with the errno named, e.g. "... errno = 22 (EINVAL: Invalid argument)";
// empty when the HAL logged no error.
std::string lastHalFailure();

// Keeps |reason| as the last failure, as an error line of the HAL's would be:
// a call through the service that failed in transport logs nothing here.
void noteCallFailure(const std::string& reason);

// From now on the HAL's lines show |shown| where they name |path| (a
// descriptor's /proc/self/fd/N that the HAL was pointed at, for its node).
void nameInHalLines(const std::string& path, const std::string& shown);

// "EINVAL: Invalid argument" for 22.
std::string errnoDescription(int err);
// "errno = 22 (EINVAL: Invalid argument)", as the tool names an errno in
// its own lines, like the HAL's annotated ones.
std::string describeErrno(int err);
// A log line with "errno = N" at its end gets " (NAME: text)" after it.
std::string annotateErrno(const std::string& line);

}  // namespace touchscreenctl
