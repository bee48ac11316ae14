/*
 * Locks the folder that nodesFolder() resolves with a flock that fails at once when it is held
 * elsewhere. The open descriptor carries the lock, so it stays in |fd_| until the destructor
 * closes it.
 */
#include "RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "Escape.h"
#include "HalLog.h"
#include "TrustedPath.h"

namespace touchscreenctl {

RunLock::~RunLock() {
    if (fd_ >= 0) close(fd_);
}

bool RunLock::take(const std::string& what, std::string* error) {
    std::string folder = nodesFolder();
    *error = "cannot " + what + ": ";
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        *error += "cannot open " + escaped(folder) + " to lock it: " + errnoDescription(errno);
        return false;
    }
    // Only an interrupted call is retried; a held lock gets its own message, as running again
    // later can help.
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) {
            *error +=
                    "another doctor --write, set or restore writes the nodes in " + escaped(folder);
            *error += "; run it again once that one has ended";
        } else {
            *error += "cannot lock " + escaped(folder) + ": " + errnoDescription(errno);
        }
        return false;
    }
    // Drops the "cannot ..." prefix set above.
    error->clear();
    return true;
}

}  // namespace touchscreenctl
