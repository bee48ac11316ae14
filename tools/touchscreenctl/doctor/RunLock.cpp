#include "RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "HalLog.h"
#include "TrustedPath.h"

namespace touchscreenctl {

RunLock::~RunLock() {
    if (fd_ >= 0) close(fd_);
}

bool RunLock::take(const std::string& what, std::string* error) {
    const std::string prefix = "cannot " + what + ": ";
    std::string folder = nodesFolder();
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        *error = prefix + "cannot open " + folder + " to lock it: " + errnoDescription(errno);
        return false;
    }
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        *error = errno == EWOULDBLOCK
                         ? prefix + "another doctor --write, set or restore writes the nodes in " +
                                   folder + "; run it again once that one has ended"
                         : prefix + "cannot lock " + folder + ": " + errnoDescription(errno);
        return false;
    }
    return true;
}

}  // namespace touchscreenctl
