#include <gtest/gtest.h>
#include <utils/StrongPointer.h>

#include <string>

#include "NodeDir.h"
#include "StressExpect.h"
#include "StressRun.h"
#include "Touchscreen.h"

using ::android::sp;
using ::vendor::orvane::hardware::touchscreen::V1_0::implementation::Touchscreen;

namespace {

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
