#pragma once

#include <android/log.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

// Test executables that link LogCapture.cpp take over __android_log_print, so
// every line the library logs is recorded exactly as it was asked for, a null
// tag included, and nothing reaches liblog.
struct LogLine {
    int priority;
    bool tagIsNull;
    std::string text;

    bool operator==(const LogLine& other) const {
        return priority == other.priority && tagIsNull == other.tagIsNull && text == other.text;
    }
};

std::ostream& operator<<(std::ostream& os, const LogLine& line);

LogLine info(const std::string& text);
LogLine error(const std::string& text);

namespace logcapture {

// Returns the lines logged since the last clear() and clears them.
std::vector<LogLine> take();
void clear();

}  // namespace logcapture
