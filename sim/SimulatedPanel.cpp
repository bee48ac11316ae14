#include "SimulatedPanel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "PanelFs.h"

namespace touchpanel {

namespace {

std::string errnoText(int err) {
    return std::string(strerror(err));
}

bool executableInPath(const char* name) {
    const char* path = getenv("PATH");
    std::string dirs = std::string(path != nullptr ? path : "") + ":/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// A request that wakes one of libfuse's workers, which all may be blocked
// reading the device: once the session is marked exited, the worker that
// serves it ends the loop. Detached, since once the loop has ended for another
// reason nothing answers it until the device is closed.
void wakeLoop(const std::string& mountPoint) {
    std::thread([mountPoint] {
        struct stat st;
        stat(mountPoint.c_str(), &st);
    }).detach();
}

}  // namespace

SimulatedPanel::SimulatedPanel(std::string dir) : dir_(std::move(dir)), mount_(dir_ + "/proc") {
    for (size_t i = 0; i < kNodeCount; ++i) nodes_[i].text = initialText(static_cast<Node>(i));
}

SimulatedPanel::~SimulatedPanel() {
    stop();
}

std::string SimulatedPanel::fuseProblem(const char* device) {
    struct stat st;
    int err = 0;
    if (stat(device, &st) != 0 || access(device, R_OK | W_OK) != 0) {
        err = errno;
    } else if (!S_ISCHR(st.st_mode)) {
        err = ENODEV;
    }
    if (err != 0) {
        return std::string("FUSE is not available: cannot use ") + device + " (" + errnoText(err) +
               "); install fuse3 and load the fuse module";
    }
    // Also as root: the mount is made through it so that it goes away with
    // this process, however that ends.
    if (!executableInPath("fusermount3")) {
        return "FUSE is not available: fusermount3 is missing; install the fuse3 package";
    }
    return "";
}

bool SimulatedPanel::start(std::string* error) {
    if (fuse_ != nullptr) return true;
    std::string problem = fuseProblem();
    if (!problem.empty()) {
        *error = problem;
        return false;
    }
    if (mkdir(mount_.c_str(), 0755) == 0) {
        createdMount_ = true;
    } else if (errno != EEXIST) {
        *error = "cannot create " + mount_ + ": " + errnoText(errno);
        return false;
    }
    const char* argv[] = {"touchpanel", "-o", "fsname=touchpanel,subtype=touchpanel,auto_unmount"};
    fuse_args args = FUSE_ARGS_INIT(3, const_cast<char**>(argv));
    fuse_ = fuse_new(&args, &panelOperations(), sizeof(fuse_operations), this);
    fuse_opt_free_args(&args);
    if (fuse_ == nullptr || fuse_mount(fuse_, mount_.c_str()) != 0) {
        *error = "cannot mount the simulated panel at " + mount_;
        if (fuse_ != nullptr) fuse_destroy(fuse_);
        fuse_ = nullptr;
        if (createdMount_) rmdir(mount_.c_str());
        createdMount_ = false;
        return false;
    }
    loop_ = std::thread([f = fuse_] { fuse_loop_mt(f, 0); });
    return true;
}

void SimulatedPanel::stop() {
    if (fuse_ == nullptr) return;
    // Not by unmounting first: the loop would go on for as long as anyone
    // holds a node open. Closing the device, which fuse_unmount does, cuts
    // such holders off, and the lazy unmount after it always succeeds.
    fuse_exit(fuse_);
    wakeLoop(mount_);
    loop_.join();
    fuse_unmount(fuse_);
    fuse_destroy(fuse_);
    fuse_ = nullptr;
    if (createdMount_) rmdir(mount_.c_str());
    createdMount_ = false;
}

std::string SimulatedPanel::path(Node node) const {
    return mount_ + "/" + nodeName(node);
}

void SimulatedPanel::setFault(Node node, FaultPoint point, int err) {
    std::lock_guard<std::mutex> guard(lock_);
    NodeState& state = nodes_[static_cast<size_t>(node)];
    switch (point) {
        case FaultPoint::kAbsent:
            state.absent = true;
            break;
        case FaultPoint::kOpen:
            state.openErr = err;
            break;
        case FaultPoint::kRead:
            state.readErr = err;
            break;
        case FaultPoint::kWrite:
            state.writeErr = err;
            break;
    }
}

void SimulatedPanel::clearFaults() {
    std::lock_guard<std::mutex> guard(lock_);
    for (NodeState& state : nodes_) {
        state.absent = false;
        state.openErr = state.readErr = state.writeErr = 0;
    }
}

std::string SimulatedPanel::text(Node node) const {
    std::lock_guard<std::mutex> guard(lock_);
    return nodes_[static_cast<size_t>(node)].text;
}

int SimulatedPanel::opens(Node node) const {
    std::lock_guard<std::mutex> guard(lock_);
    return nodes_[static_cast<size_t>(node)].opens;
}

bool SimulatedPanel::visible(Node node) const {
    std::lock_guard<std::mutex> guard(lock_);
    return !nodes_[static_cast<size_t>(node)].absent;
}

int SimulatedPanel::onOpen(Node node) {
    std::lock_guard<std::mutex> guard(lock_);
    NodeState& state = nodes_[static_cast<size_t>(node)];
    ++state.opens;
    return -state.openErr;
}

int SimulatedPanel::onRead(Node node, std::string* text) const {
    std::lock_guard<std::mutex> guard(lock_);
    const NodeState& state = nodes_[static_cast<size_t>(node)];
    if (state.readErr != 0) return -state.readErr;
    *text = state.text;
    return 0;
}

int SimulatedPanel::onWrite(Node node, const std::string& data) {
    std::lock_guard<std::mutex> guard(lock_);
    NodeState& state = nodes_[static_cast<size_t>(node)];
    if (state.writeErr != 0) return -state.writeErr;
    return -acceptWrite(node, data, &state.text);
}

}  // namespace touchpanel
