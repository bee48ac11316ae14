/*
 * Turns a finished stress run into non-fatal gtest failures, first from the outcome's violations
 * and counts, then by holding the captured log against those counts.
 */
#include "StressExpect.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "LogCapture.h"

namespace {

// The index of setPenMode in StressOutcome::calls, the same number as its case in Worker::callOne.
constexpr int kPenMethod = 6;
constexpr int kMaxReportedLines = 5;

const std::set<std::string> kPenNotices = {"Disable the pen\n", "Now the pen is B\n",
                                           "Now the pen is C\n"};

bool expectedLine(const LogLine& line) {
    if (!line.tagIsNull) return false;
    if (line.priority == ANDROID_LOG_INFO) return true;
    return line.priority == ANDROID_LOG_ERROR && kPenNotices.count(line.text) == 1;
}

}  // namespace

void expectClean(const StressOutcome& outcome) {
    for (const std::string& what : outcome.violations) ADD_FAILURE() << what;
    for (int m = 0; m < 10; ++m) EXPECT_GT(outcome.calls[m], 0) << "method " << m << " never ran";
}

void expectLogOf(const StressOutcome& outcome) {
    int64_t expected = 0;
    // Three setPenMode calls and seven others make 3 * 2 + 7 = 13 expected lines.
    for (int m = 0; m < 10; ++m) expected += outcome.calls[m] * (m == kPenMethod ? 2 : 1);
    std::vector<LogLine> lines = logcapture::take();
    EXPECT_EQ(static_cast<int64_t>(lines.size()), expected);
    int unexpected = 0;
    for (const LogLine& line : lines) {
        // The count goes up only for an unexpected line, so a flood of them reports just the first
        // five.
        if (!expectedLine(line) && ++unexpected <= kMaxReportedLines) {
            ADD_FAILURE() << "unexpected log line " << line;
        }
    }
}
