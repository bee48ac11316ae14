/*
 * Selects the liblog logger that receives the log lines during a run, and sends stderr to
 * /dev/null so that written lines stay unseen.
 */
#include "BenchLog.h"

#include <android/log.h>
#include <fcntl.h>
#include <unistd.h>

namespace benchlog {

namespace {

void noopLogger(const __android_logger_data* /* data */, const char* /* message */) {}

}  // namespace

const char* name(Logger logger) {
    return logger == Logger::kNoop ? "noop" : "stderr";
}

void use(Logger logger) {
    // The logger is process-wide, so one call covers the lines of every thread.
    __android_log_set_logger(logger == Logger::kNoop ? noopLogger : __android_log_stderr_logger);
}

bool discardStderr() {
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return false;
    bool ok = dup2(null, STDERR_FILENO) == STDERR_FILENO;
    close(null);
    return ok;
}

}  // namespace benchlog
