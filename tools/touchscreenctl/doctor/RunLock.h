#pragma once

#include <string>

namespace touchscreenctl {

// Keeps two doctor --write runs on the same nodes apart: an exclusive flock
// on the root they resolve against (the working directory), held until this
// goes. The directory itself is the lock's file, so no file is made or left
// behind, and every path to one root meets the same lock. The running
// service is not held off by it.
class RunLock {
  public:
    RunLock() = default;
    ~RunLock();

    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock without waiting; false with a one-line reason in
    // |error| when another run holds it or it cannot be taken.
    bool take(std::string* error);

  private:
    int fd_ = -1;
};

}  // namespace touchscreenctl
