/*
 * Joins log lines into one text for messages and searches them for a given error.
 */
#include "LoggedLines.h"

std::string loggedText(const std::vector<LogLine>& lines) {
    std::string text;
    for (const LogLine& line : lines) {
        std::string one = line.text;
        // Without their newlines, "a\n" and "b\n" give "a; b".
        if (!one.empty() && one.back() == '\n') one.pop_back();
        text += (text.empty() ? "" : "; ") + one;
    }
    return text.empty() ? "nothing" : text;
}

bool loggedError(const std::vector<LogLine>& lines, const std::string& text) {
    for (const LogLine& line : lines) {
        // |text| is passed without the newline that the logged line ends with.
        if (line == error(text + "\n")) return true;
    }
    return false;
}
