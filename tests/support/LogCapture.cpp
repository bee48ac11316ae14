/*
 * Keeps the process's log lines in one list that tests take and compare. The logging function
 * formats each line and appends it under a mutex, since several threads may log at once; take()
 * empties the list, so a line is handed out at most once.
 */
#include "LogCapture.h"

#include <android/log.h>

#include <cstdarg>
#include <cstdio>

namespace {

std::mutex gMutex;
std::vector<LogLine> gLines;

}  // namespace

std::ostream& operator<<(std::ostream& os, const LogLine& line) {
    return os << "{prio " << line.priority << ", tag " << (line.tagIsNull ? "null" : "set")
              << ", \"" << line.text << "\"}";
}

LogLine info(const std::string& text) {
    return {ANDROID_LOG_INFO, true, text};
}

LogLine error(const std::string& text) {
    return {ANDROID_LOG_ERROR, true, text};
}

namespace logcapture {

std::vector<LogLine> take() {
    std::lock_guard<std::mutex> lock(gMutex);
    std::vector<LogLine> lines;
    lines.swap(gLines);
    return lines;
}

void clear() {
    take();
}

}  // namespace logcapture

// Interposes liblog's entry point for the whole test process.
extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    // Text beyond 1023 bytes is cut. Formatting into a local buffer needs no lock, so the mutex is
    // held only for the append.
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.push_back({prio, tag == nullptr, text});
    return 1;
}
