// A zone beyond what one argument may hold comes from a file or stdin; the
// tool's lines show its start and its length, and a node that takes only
// part of it is a failure.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ToolProcess.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kLong = 200 * 1024;  // beyond the 128 KiB of one argument

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class LongZoneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/touchscreenctl-zone-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directory(dir_ + "/proc");
        std::ofstream(dir_ + "/proc/edge_grid_zone") << "old";
        for (size_t i = 0; zone_.size() < kLong; ++i) zone_ += std::to_string(i) + ",";
        zone_.resize(kLong);
        std::ofstream(dir_ + "/zone", std::ios::binary) << zone_;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // |how| is what follows "set edge-grid-zone"; |shell| what the shell adds.
    RunResult setZone(const std::string& how, const std::string& shell = "") const {
        std::string line = shell;
        for (const std::string& word : commandFor(TOUCHSCREENCTL_PATH)) line += word + " ";
        line += "-q --root " + dir_ + " set edge-grid-zone " + how + " >" + dir_ + "/out 2>" +
                dir_ + "/err";
        int status = system(line.c_str());
        RunResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = contents(dir_ + "/out");
        result.err = contents(dir_ + "/err");
        return result;
    }

    std::string shownZone() const {
        return "edge-grid-zone to \"" + zone_.substr(0, 64) + "\"... (204800 bytes)";
    }

    std::string dir_;
    std::string zone_;
};

TEST_F(LongZoneTest, FromAFileOrStdinWithItsLengthShown) {
    for (const std::string& how : {"--file " + dir_ + "/zone", "--file - <" + dir_ + "/zone"}) {
        SCOPED_TRACE(how);
        std::ofstream(dir_ + "/proc/edge_grid_zone") << "old";
        RunResult run = setZone(how);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "set " + shownZone() + "\n");
        EXPECT_TRUE(contents(dir_ + "/proc/edge_grid_zone") == zone_);
    }
    RunResult missing = setZone("--file " + dir_ + "/none");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "touchscreenctl: cannot read the value from " + dir_ +
                                   "/none: errno = 2 (ENOENT: No such file or directory) (see "
                                   "--help)\n");
    // After -- it is a zone like any other.
    std::ofstream(dir_ + "/proc/edge_grid_zone", std::ios::trunc) << "old";
    RunResult literal = setZone("-- --file");
    EXPECT_EQ(literal.exitCode, 0) << literal.err;
    EXPECT_EQ(contents(dir_ + "/proc/edge_grid_zone"), "--file");
}

// A file system that takes only the start of the zone (the shell's
// file-size limit stands in for a full one): the HAL's short write is a failure, said once
// with the zone shortened.
TEST_F(LongZoneTest, APartWrittenIsAFailure) {
    RunResult run = setZone("--file " + dir_ + "/zone", "ulimit -f 4; ");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "touchscreenctl: cannot set " + shownZone() +
                               ": edge_gridzone failed to write proc/edge_grid_zone, errno = 5 "
                               "(EIO: Input/output error)\n");
    std::string taken = contents(dir_ + "/proc/edge_grid_zone");
    EXPECT_GT(taken.size(), 0u);
    EXPECT_LT(taken.size(), zone_.size());
    EXPECT_TRUE(taken == zone_.substr(0, taken.size()));
}

}  // namespace
