#include "Simulation.h"

#include <SimulatedPanel.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace touchscreenctl {

namespace {

// strerror's buffer is shared, and the simulated panel's threads may be running.
std::string errnoText(int err) {
    char buf[128];
    return strerror_r(err, buf, sizeof(buf));
}

}  // namespace

Simulation::Simulation() = default;

Simulation::~Simulation() {
    // Out of the mount's parent first, so that nothing holds the mount.
    if (chdir("/") != 0) return;
    panel_.reset();
    if (!dir_.empty()) rmdir(dir_.c_str());
}

bool Simulation::start(const std::vector<touchpanel::Fault>& faults, std::string* error) {
    const char* tmp = getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe): no thread sets it
    std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/touchscreenctl.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        *error = "cannot make a temporary directory from " + pattern + ": " + errnoText(errno);
        return false;
    }
    dir_ = pattern;
    panel_ = std::make_unique<touchpanel::SimulatedPanel>(dir_);
    for (const touchpanel::Fault& fault : faults) panel_->setFault(fault);
    std::string reason;
    if (!panel_->start(&reason)) {
        *error = "cannot start the simulated panel: " + reason;
        return false;
    }
    return true;
}

}  // namespace touchscreenctl
