#include "RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "Escape.h"
#include "HalLog.h"
#include "NodeVariables.h"
#include "TrustedPath.h"

namespace touchscreenctl {

namespace {

// O_NONBLOCK and O_NOCTTY in case the node turns into a FIFO or a terminal
// between the look and the open.
constexpr int kLockFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
constexpr int kLockFlagsWriteOnly = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

const RunLock* gHeld = nullptr;

std::string busy(const std::string& what) {
    return "another doctor --write, set or restore writes " + what +
           "; run it again once that one has ended";
}

std::string resolvedName(const std::string& path) {
    char buf[PATH_MAX];
    return escaped(realpath(path.c_str(), buf) != nullptr ? buf : path);
}

}  // namespace

RunLock::~RunLock() {
    if (gHeld == this) gHeld = nullptr;
    for (const HeldNode& node : nodes_) {
        resetNodeVariable(node.feature);
        close(node.fd);
    }
    if (fd_ >= 0) close(fd_);
}

// A node that is no regular file, or may reach another file, is not opened:
// it is not written either, as the callers refuse it.
bool RunLock::lockNode(Feature feature, std::string* error) {
    const char* node = nodePath(feature);
    struct stat st = {};
    if (!untrustedNode(node).empty() || stat(node, &st) != 0 || !S_ISREG(st.st_mode)) return true;
    int fd = open(node, kLockFlags);
    if (fd < 0) fd = open(node, kLockFlagsWriteOnly);  // a node the driver opens for writing only
    if (fd < 0) return true;
    struct stat held = {};
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_dev != st.st_dev ||
        held.st_ino != st.st_ino) {
        close(fd);  // replaced already: the checks that follow find it
        return true;
    }
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        *error += errno == EWOULDBLOCK
                          ? busy(resolvedName(node))
                          : "cannot lock " + resolvedName(node) + ": " + errnoDescription(errno);
        close(fd);
        return false;
    }
    nodes_.push_back({feature, fd, {held.st_dev, held.st_ino}});
    pointNodeVariable(feature, "/proc/self/fd/" + std::to_string(fd));
    return true;
}

bool RunLock::take(const std::string& what, std::string* error) {
    std::string folder = nodesFolder();
    *error = "cannot " + what + ": ";
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        *error += "cannot open " + escaped(folder) + " to lock it: " + errnoDescription(errno);
        return false;
    }
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) {
            *error += busy("the nodes in " + escaped(folder));
        } else {
            *error += "cannot lock " + escaped(folder) + ": " + errnoDescription(errno);
        }
        return false;
    }
    for (int i = 0; i < kFeatureCount; ++i) {
        if (!lockNode(static_cast<Feature>(i), error)) return false;
    }
    gHeld = this;
    error->clear();
    return true;
}

bool RunLock::holds(Feature feature, const NodeIdentity& identity) const {
    for (const HeldNode& node : nodes_) {
        if (node.feature == feature) return node.identity == identity;
    }
    return false;
}

const RunLock* heldRunLock() {
    return gHeld;
}

}  // namespace touchscreenctl
