// The simulated panel's owners and modes, as init sets a proc node's: chown
// and chmod hold for the panel's life, the kernel checks them on every open,
// and doctor's own fix lines, applied to the panel, make doctor pass.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "ToolProcess.h"

namespace {

using ::touchpanel::FaultPoint;
using ::touchpanel::Node;

// The service's user and group on a device.
constexpr uid_t kSystem = 1000;

// 0 when the open succeeds, else its errno.
int openError(const std::string& path, int flags) {
    int fd = open(path.c_str(), flags);
    if (fd < 0) return errno;
    close(fd);
    return 0;
}

// What |act| returns (0 or an errno) when run as |uid|:|gid| with no other
// groups, in a child of this process.
template <typename Act>
int asUser(uid_t uid, gid_t gid, const Act& act) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(255);
        _exit(act());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

#define REQUIRE_ROOT()                                                               \
    do {                                                                             \
        if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as other users too"; \
    } while (0)

class PanelPermissionTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        // mkdtemp's 0700 would stop the other users before the panel could.
        ASSERT_TRUE(dir_.empty() || chmod(dir_.c_str(), 0755) == 0) << strerror(errno);
    }

    std::string node(Node which) const { return panel_->path(which); }

    struct stat attributes(Node which) const {
        struct stat st = {};
        EXPECT_EQ(stat(node(which).c_str(), &st), 0) << strerror(errno);
        return st;
    }
};

TEST_F(PanelPermissionTest, ChownAndChmodHoldForThePanelsLife) {
    REQUIRE_ROOT();
    const std::string palm = node(Node::kBigPalm);
    ASSERT_EQ(chown(palm.c_str(), 0, kSystem), 0) << strerror(errno);
    ASSERT_EQ(chmod(palm.c_str(), 0640), 0) << strerror(errno);
    struct stat st = attributes(Node::kBigPalm);
    EXPECT_EQ(st.st_mode, S_IFREG | 0640);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, kSystem);
    // Another node keeps its own: a booted device's, the service's alone.
    EXPECT_EQ(attributes(Node::kGesture).st_mode, S_IFREG | 0660);
    EXPECT_EQ(attributes(Node::kGesture).st_uid, kSystem);
    EXPECT_EQ(attributes(Node::kGesture).st_gid, kSystem);

    // A mode fault shows over it and goes; an id of -1 keeps what there is.
    panel_->setFault(Node::kBigPalm, FaultPoint::kReadOnly);
    EXPECT_EQ(attributes(Node::kBigPalm).st_mode, S_IFREG | 0444);
    panel_->clearFaults();
    EXPECT_EQ(attributes(Node::kBigPalm).st_mode, S_IFREG | 0640);
    ASSERT_EQ(chown(palm.c_str(), static_cast<uid_t>(-1), 0), 0);
    EXPECT_EQ(attributes(Node::kBigPalm).st_uid, 0u);
    EXPECT_EQ(attributes(Node::kBigPalm).st_gid, 0u);

    // The directory is the driver's, and no node is made by changing one.
    EXPECT_EQ(chmod(panel_->mountPoint().c_str(), 0700), -1);
    EXPECT_EQ(errno, EPERM);
    panel_->setFault(Node::kPen, FaultPoint::kAbsent);
    EXPECT_EQ(chmod(node(Node::kPen).c_str(), 0600), -1);
    EXPECT_EQ(errno, ENOENT);
}

// The mode faults refuse root as well; a chmod gives the node a plain mode,
// which root passes as the kernel lets it pass any.
TEST_F(PanelPermissionTest, ChmodEndsAModeFaultAndRootPassesPlainModes) {
    REQUIRE_ROOT();
    const std::string palm = node(Node::kBigPalm);
    panel_->setFault(Node::kBigPalm, FaultPoint::kReadOnly);
    EXPECT_EQ(openError(palm, O_RDWR), EACCES);
    ASSERT_EQ(chmod(palm.c_str(), 0660), 0);
    EXPECT_EQ(attributes(Node::kBigPalm).st_mode, S_IFREG | 0660);
    EXPECT_EQ(openError(palm, O_RDWR), 0);
    ASSERT_EQ(chmod(palm.c_str(), 0000), 0);
    EXPECT_EQ(openError(palm, O_RDWR), 0);
    EXPECT_EQ(openError(palm, O_RDONLY), 0);
    // Faults other than the mode's still strike.
    panel_->setFault(Node::kBigPalm, FaultPoint::kOpenWrite, EROFS);
    EXPECT_EQ(openError(palm, O_RDWR), EROFS);
}

struct OwnerCase {
    uid_t owner;
    gid_t group;
    mode_t mode;
    int read;  // for the service: 0 or the errno of each open
    int readWrite;
};

// Owner bits first, then group, then other, the first class that matches
// decides even when a later one would allow more.
TEST_F(PanelPermissionTest, KernelDecidesByOwnerThenGroupThenOther) {
    REQUIRE_ROOT();
    const std::vector<OwnerCase> cases = {
            {kSystem, kSystem, 0640, 0, 0},
            {0, kSystem, 0640, 0, EACCES},
            {0, kSystem, 0604, EACCES, EACCES},
            {kSystem, 0, 0460, 0, EACCES},
            {kSystem, kSystem, 0066, EACCES, EACCES},
            {0, 0, 0606, 0, 0},
            {0, 0, 0660, EACCES, EACCES},
            {0, 0, 0666, 0, 0},
    };
    const std::string pen = node(Node::kPen);
    for (const OwnerCase& c : cases) {
        char mode[8];
        snprintf(mode, sizeof(mode), "%04o", c.mode);
        SCOPED_TRACE(std::to_string(c.owner) + ":" + std::to_string(c.group) + " " + mode);
        ASSERT_EQ(chown(pen.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(pen.c_str(), c.mode), 0);
        EXPECT_EQ(asUser(kSystem, kSystem, [&] { return openError(pen, O_RDONLY); }), c.read);
        EXPECT_EQ(asUser(kSystem, kSystem, [&] { return openError(pen, O_RDWR); }), c.readWrite);
    }
}

// As on a proc node: only root changes an owner, and the owner or root a mode.
TEST_F(PanelPermissionTest, OnlyRootChownsAndTheOwnerChmods) {
    REQUIRE_ROOT();
    const std::string zone = node(Node::kGridZone);
    auto chmodError = [&](mode_t mode) { return chmod(zone.c_str(), mode) == 0 ? 0 : errno; };
    auto chownError = [&](uid_t owner) {
        return chown(zone.c_str(), owner, static_cast<gid_t>(-1)) == 0 ? 0 : errno;
    };
    // Left root's, as the driver creates it.
    ASSERT_EQ(chown(zone.c_str(), 0, 0), 0);
    EXPECT_EQ(asUser(kSystem, kSystem, [&] { return chmodError(0600); }), EPERM);
    EXPECT_EQ(asUser(kSystem, kSystem, [&] { return chownError(kSystem); }), EPERM);
    EXPECT_EQ(attributes(Node::kGridZone).st_mode, S_IFREG | 0660);
    ASSERT_EQ(chown(zone.c_str(), kSystem, kSystem), 0);
    EXPECT_EQ(asUser(kSystem, kSystem, [&] { return chmodError(0600); }), 0);
    EXPECT_EQ(attributes(Node::kGridZone).st_mode, S_IFREG | 0600);
    EXPECT_EQ(asUser(kSystem, kSystem, [&] { return chownError(0); }), EPERM);
    EXPECT_EQ(attributes(Node::kGridZone).st_uid, kSystem);
}

RunResult doctor(const std::string& root) {
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.insert(argv.end(), {"-q", "--library", TOUCHSCREEN_IMPL_PATH, "--root", root, "doctor"});
    return runTool(argv, {});
}

// Each "    fix    LINE" of doctor's table.
std::vector<std::string> fixLines(const std::string& table) {
    const std::string mark = "    fix    ";
    std::vector<std::string> fixes;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(mark, 0) == 0) fixes.push_back(line.substr(mark.size()));
    }
    return fixes;
}

// Applies one .rc line, "chown USER GROUP /proc/NODE" or "chmod MODE
// /proc/NODE", to the node under |root|, as init would on a device; the node
// it changed, or empty when the line is neither.
std::string applyRcLine(const std::string& root, const std::string& line) {
    const std::map<std::string, uid_t> ids = {{"root", 0}, {"system", kSystem}};
    std::istringstream words(line);
    std::string verb;
    std::string a;
    std::string b;
    std::string path;
    words >> verb >> a;
    if (verb == "chown") words >> b;
    words >> path;
    if (path.rfind("/proc/", 0) != 0) return "";
    std::string local = root + path;
    if (verb == "chown" && ids.count(a) != 0 && ids.count(b) != 0) {
        EXPECT_EQ(chown(local.c_str(), ids.at(a), ids.at(b)), 0) << line << ": " << strerror(errno);
        return path;
    }
    if (verb == "chmod" && !a.empty() && a.find_first_not_of("01234567") == std::string::npos) {
        EXPECT_EQ(chmod(local.c_str(), strtol(a.c_str(), nullptr, 8)), 0) << line;
        return path;
    }
    return "";
}

// A panel with a read-only node, a root-only one, one the service's group
// may only read and one open to every process, setuid too: doctor's fixes
// are all .rc lines, and once applied doctor finds nothing.
TEST_F(PanelPermissionTest, DoctorsFixLinesMakeTheNodesUsable) {
    REQUIRE_ROOT();
    panel_->setFault(Node::kBigPalm, FaultPoint::kReadOnly);
    ASSERT_EQ(chown(node(Node::kEdgeInhibition).c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(node(Node::kEdgeInhibition).c_str(), 0600), 0);
    ASSERT_EQ(chown(node(Node::kPen).c_str(), 0, kSystem), 0);
    ASSERT_EQ(chmod(node(Node::kPen).c_str(), 0640), 0);
    ASSERT_EQ(chown(node(Node::kGesture).c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(node(Node::kGesture).c_str(), 04666), 0);

    RunResult before = doctor(dir_);
    EXPECT_EQ(before.exitCode, 1) << before.err;
    std::vector<std::string> fixes = fixLines(before.out);
    std::set<std::string> fixed;
    for (const std::string& fix : fixes) {
        std::string path = applyRcLine(dir_, fix);
        EXPECT_FALSE(path.empty()) << "not a chown or chmod line: " << fix;
        fixed.insert(path);
    }
    EXPECT_EQ(fixed, (std::set<std::string>{"/proc/gesture_control", "/proc/game_mode",
                                            "/proc/panel_direction", "/proc/support_pen"}))
            << before.out;

    RunResult after = doctor(dir_);
    EXPECT_EQ(after.exitCode, 0) << after.out << after.err;
    EXPECT_EQ(after.out.find("finding"), std::string::npos) << after.out;
    for (Node each : {Node::kGesture, Node::kBigPalm, Node::kEdgeInhibition, Node::kPen}) {
        EXPECT_EQ(attributes(each).st_uid, kSystem);
        EXPECT_EQ(attributes(each).st_mode & 07777, 0660u);
    }
}

}  // namespace
