// touchscreenctl started with a standard descriptor closed, or with an output
// that cannot be written: it must never take a node or its panel's pipe for
// one of them, and never hide that a node changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "TempDir.h"
#include "ToolProcess.h"

namespace {

namespace fs = std::filesystem;

RunResult tool(const std::vector<std::string>& args, const SpawnOptions& options = {}) {
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    return runTool(argv, options);
}

SpawnOptions closing(int fd) {
    SpawnOptions options;
    options.closed = {fd};
    return options;
}

// The pen's notice is logged while its node is open: with stderr closed the
// node took descriptor 2 and the notice went into it.
TEST(ClosedDescriptorTest, ClosedStderrNeverReachesANode) {
    const std::string dir = makeTempDir("touchscreenctl-streams");
    ASSERT_FALSE(dir.empty());
    fs::create_directory(dir + "/proc");
    const std::string pen = dir + "/proc/support_pen";
    std::ofstream(pen, std::ios::binary) << "0,0";
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        SCOPED_TRACE("descriptor " + std::to_string(fd) + " closed");
        std::ofstream(pen, std::ios::binary | std::ios::trunc) << "0,0";
        RunResult set = tool({"--root", dir, "set", "pen", "c"}, closing(fd));
        EXPECT_EQ(set.exitCode, 0) << set.err;
        EXPECT_EQ(fileText(pen), "1,1");
    }
    removeTree(dir);
}

// The panel's pipes took descriptor 0 or 1 and were then replaced by
// /dev/null in the panel's process: it stopped at once.
TEST(ClosedDescriptorTest, SimulateRunsWithAnyStandardDescriptorClosed) {
    REQUIRE_FUSE();
    RunResult noInput = tool({"--simulate", "-q", "get", "pen"}, closing(STDIN_FILENO));
    EXPECT_EQ(noInput.exitCode, 0) << noInput.err;
    EXPECT_EQ(noInput.out, "pen: off (code 0)\n");
    RunResult noOutput = tool({"--simulate", "-q", "get", "pen"}, closing(STDOUT_FILENO));
    EXPECT_EQ(noOutput.exitCode, 0) << noOutput.err;
    EXPECT_EQ(noOutput.err, "");
    RunResult noErrors = tool({"--simulate", "set", "pen", "b"}, closing(STDERR_FILENO));
    EXPECT_EQ(noErrors.exitCode, 0);
    EXPECT_EQ(noErrors.out, "set pen to b\n");
}

class OutputFailureTest : public PanelTest {};

// The output is lost, the node is not: the failure must say so.
TEST_F(OutputFailureTest, SetWhoseOutputFailsSaysTheSettingTookEffect) {
    int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    SpawnOptions toFull;
    toFull.stdoutFd = full;
    RunResult set = tool({"-q", "--root", dir_, "set", "big-palm", "1"}, toFull);
    close(full);
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_EQ(panel_->text(touchpanel::Node::kBigPalm), "1\n");
    const std::string start = "touchscreenctl: cannot write the output: ";
    const std::string end = "; the setting took effect: big-palm to 1\n";
    EXPECT_EQ(set.err.rfind(start, 0), 0u) << set.err;
    ASSERT_GE(set.err.size(), end.size()) << set.err;
    EXPECT_EQ(set.err.substr(set.err.size() - end.size()), end) << set.err;
    EXPECT_EQ(lineCount(set.err), 1u) << set.err;
}

}  // namespace
