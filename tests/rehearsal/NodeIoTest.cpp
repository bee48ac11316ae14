// The rehearsal's own writes to the driver's nodes: a write that a node
// takes only in part must not pass as the node taking it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "NodeDir.h"
#include "NodeIo.h"

namespace {

class NodeIoTest : public NodeDirTest {};

// ::writeNode in a child whose files may grow to |limit| bytes: a regular
// file then takes the first |limit| bytes of a longer write and returns that.
int writeUnderSizeLimit(const std::string& path, const std::string& data, rlim_t limit) {
    pid_t pid = fork();
    if (pid == 0) {
        struct rlimit small = {limit, RLIM_INFINITY};
        _exit(setrlimit(RLIMIT_FSIZE, &small) == 0 ? ::writeNode(path, data) : 255);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(NodeIoTest, AShortWriteIsAnError) {
    const std::string path = writeNode("edge_grid_zone", "");
    EXPECT_EQ(EIO, writeUnderSizeLimit(path, "0,0,100,2400", 4));
    EXPECT_EQ("0,0,", readNode("edge_grid_zone"));
}

TEST_F(NodeIoTest, AWholeWriteAndAMissingNode) {
    const std::string path = writeNode("edge_grid_zone", "");
    EXPECT_EQ(0, writeUnderSizeLimit(path, "0,0,100,2400", 12));
    EXPECT_EQ("0,0,100,2400", readNode("edge_grid_zone"));
    EXPECT_EQ(ENOENT, ::writeNode(node("missing"), "1\n"));
}

}  // namespace
