#pragma once

#include <string>
#include <vector>

#include "Features.h"
#include "NodeRestore.h"

namespace touchscreenctl {

// Keeps every writer of the same nodes apart (doctor --write, set, restore),
// however it reached them: an exclusive flock on the nodes' folder itself
// (proc, followed where it is a link; the working directory where there is
// none), and one on each node that is a regular file, through a descriptor
// held until this goes. Two roots whose folders or nodes lead to one file
// meet the same lock, and no file is made or left behind. While held, the
// HAL opens each locked node by that descriptor (/proc/self/fd/N), so that
// it writes the very file that was checked. The running service is not held
// off by it.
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

    // Whether the feature's node is locked as the file |identity| names, so
    // that the HAL's open reaches that file alone.
    bool holds(Feature feature, const NodeIdentity& identity) const;

  private:
    struct HeldNode {
        Feature feature;
        int fd;
        NodeIdentity identity;
    };

    bool lockNode(Feature feature, std::string* error);

    int fd_ = -1;
    std::vector<HeldNode> nodes_;
};

// The lock of the run in this process, or null.
const RunLock* heldRunLock();

}  // namespace touchscreenctl
