#pragma once

// The two ways liblog's output is handled while a benchmark runs: dropped by
// a logger that does nothing, so what remains is the library's own cost and
// liblog's formatting, or written by liblog's default host logger to a
// stderr that leads to /dev/null, so the cost of writing each line shows.
namespace benchlog {

enum class Logger { kNoop, kStderr };

const char* name(Logger logger);

void use(Logger logger);

// Points descriptor 2 at /dev/null for the rest of the process. Returns false
// if that fails.
bool discardStderr();

}  // namespace benchlog
