#include "RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "HalLog.h"

namespace touchscreenctl {

namespace {

std::string rootPath() {
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : ".";
}

}  // namespace

RunLock::~RunLock() {
    if (fd_ >= 0) close(fd_);
}

bool RunLock::take(std::string* error) {
    const std::string prefix = "cannot run doctor --write: ";
    fd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        *error = prefix + "cannot open " + rootPath() + " to lock it: " + errnoDescription(errno);
        return false;
    }
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        *error = errno == EWOULDBLOCK
                         ? prefix + "another doctor --write runs in " + rootPath() +
                                   "; run it again once that one has ended"
                         : prefix + "cannot lock " + rootPath() + ": " + errnoDescription(errno);
        return false;
    }
    return true;
}

}  // namespace touchscreenctl
