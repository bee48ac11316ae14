#include <gtest/gtest.h>
#include <utils/StrongPointer.h>

#include <set>
#include <string>

#include "LogCapture.h"
#include "NodeDir.h"
#include "StressRun.h"
#include "Touchscreen.h"

using ::android::sp;
using ::vendor::orvane::hardware::touchscreen::V1_0::implementation::Touchscreen;

namespace {

constexpr int kDefaultCallsPerThread = 2000;
constexpr int kPenMethod = 6;

const std::set<std::string> kPenNotices = {"Disable the pen\n", "Now the pen is B\n",
                                           "Now the pen is C\n"};

// Every call logs one line, setPenMode two (its notice first); nothing may
// fail, so the only error-priority lines are the pen notices.
void expectLogOf(const StressOutcome& outcome) {
    int64_t expected = 0;
    for (int m = 0; m < 10; ++m) expected += outcome.calls[m] * (m == kPenMethod ? 2 : 1);
    std::vector<LogLine> lines = logcapture::take();
    EXPECT_EQ(static_cast<int64_t>(lines.size()), expected);
    int unexpected = 0;
    for (const LogLine& line : lines) {
        bool fine = line.tagIsNull &&
                    (line.priority == ANDROID_LOG_INFO ||
                     (line.priority == ANDROID_LOG_ERROR && kPenNotices.count(line.text) == 1));
        if (!fine && ++unexpected <= 5) ADD_FAILURE() << "unexpected log line " << line;
    }
}

void expectClean(const StressOutcome& outcome) {
    for (const std::string& what : outcome.violations) ADD_FAILURE() << what;
    for (int m = 0; m < 10; ++m) EXPECT_GT(outcome.calls[m], 0) << "method " << m << " never ran";
}

class PlainFileStressTest : public NodeDirTest {};

// Plain files stand in for the driver: they hold what was written (over the
// tail of anything longer), so the integer getters see exactly the digits
// written, and the gesture node, which the driver would report as text,
// holds a digit that is never "enable" or "disable".
TEST_F(PlainFileStressTest, AllTenMethodsFromSixteenThreads) {
    writeNode("gesture_control", "0\n");
    writeNode("game_mode", "0\n");
    writeNode("panel_direction", "0\n");
    writeNode("support_pen", "0,0");
    StressPlan plan;
    plan.callsPerThread = stressCallsPerThread(kDefaultCallsPerThread);
    plan.allowed = {{-1}, {0, 1, 2}, {0, 1, 2, 3}, {0, 1}};
    plan.zoneReads = ZoneReads::kBytewise;
    // Longer than the 64 bytes a read returns, so every read is cut short.
    plan.zones = zoneTexts(80);
    writeNode("edge_grid_zone", plan.zones.front());

    int descriptorsBefore = openFdCount();
    sp<Touchscreen> screen = new Touchscreen();
    StressOutcome outcome = runStress(*screen, plan);
    screen.clear();

    EXPECT_EQ(openFdCount(), descriptorsBefore);
    expectClean(outcome);
    expectLogOf(outcome);
}

}  // namespace
