// A stderr that takes nothing (2>/dev/full): the HAL's log lines are lost,
// and the exit status says so, as it does for stdout.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "PanelFixture.h"
#include "ToolProcess.h"

namespace {

int statusWithFullStderr(const std::string& options) {
    std::string line;
    for (const std::string& word : commandFor(TOUCHSCREENCTL_PATH)) line += word + " ";
    line += options + " --simulate status >/dev/null 2>/dev/full";
    int status = system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FullStderrTest, LostLogLinesExitOne) {
    REQUIRE_FUSE();
    EXPECT_EQ(statusWithFullStderr(""), 1);
    // With -q nothing is written there, so nothing is lost.
    EXPECT_EQ(statusWithFullStderr("-q"), 0);
}

}  // namespace
