#pragma once

#include <string>

namespace touchscreenctl {

// Keeps every writer of the same nodes apart (doctor --write, set, restore):
// an exclusive flock on the nodes' folder itself (proc, followed where it is
// a link; the working directory where there is none), held until this goes.
// The lock is the folder's, not a path's, so two roots that reach one set of
// nodes meet the same lock, and no file is made or left behind. The running
// service is not held off by it.
class RunLock {
  public:
    RunLock() = default;
    ~RunLock();

    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock without waiting; false with a one-line reason in
    // |error|, which starts "cannot |what|: ", when another writer holds it or
    // it cannot be taken.
    bool take(const std::string& what, std::string* error);

  private:
    int fd_ = -1;
};

}  // namespace touchscreenctl
