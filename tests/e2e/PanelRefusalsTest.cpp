// The panel holds its five nodes and nothing else: every other change to its
// tree is refused with EPERM, as the README says, also a second panel's
// folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "PanelFixture.h"

namespace {

using ::touchpanel::Node;

TEST_F(PanelTest, EveryOtherChangeToItsTreeIsRefusedWithEperm) {
    const std::string node = panel_->path(Node::kBigPalm);
    const std::string other = panel_->mountPoint() + "/other";
    const std::string gesture = panel_->path(Node::kGesture);
    struct Case {
        const char* name;
        std::function<int()> call;
    };
    const Case cases[] = {
            {"rename a node", [&] { return rename(node.c_str(), other.c_str()); }},
            {"rename onto a node", [&] { return rename(gesture.c_str(), node.c_str()); }},
            {"mkdir", [&] { return mkdir(other.c_str(), 0755); }},
            {"link", [&] { return link(node.c_str(), other.c_str()); }},
            {"symlink", [&] { return symlink("/etc/passwd", other.c_str()); }},
            {"mkfifo", [&] { return mkfifo(other.c_str(), 0600); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that EPERM left by the previous case cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(errno, EPERM);
    }
    // After all the attempts the node still has its name and nothing is called "other". access
    // follows links, so the symlink case needs a target that exists for a link to show here.
    EXPECT_EQ(access(node.c_str(), F_OK), 0);
    EXPECT_NE(access(other.c_str(), F_OK), 0);
}

// The inner panel would mount at "proc" inside the outer mount, where making a directory is
// refused. The check looks for the text of EPERM in the reason start passes on. A failed start has
// already reaped its child, so the destructor's stop has nothing to do.
TEST_F(PanelTest, APanelInsideAnotherIsRefusedWithEperm) {
    PanelProcess inner(panel_->mountPoint());
    std::string error;
    EXPECT_FALSE(inner.start(&error));
    EXPECT_NE(error.find("Operation not permitted"), std::string::npos) << error;
}

}  // namespace
