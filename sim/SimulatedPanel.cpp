#include "SimulatedPanel.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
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

// Why |mount| (in |dir|) already has something mounted on it, or empty when
// it has not: another device than its parent's, or a mount whose server is
// gone.
std::string mountedOn(const std::string& dir, const std::string& mount) {
    struct stat parent;
    struct stat self;
    if (stat(mount.c_str(), &self) != 0) {
        return errno == ENOTCONN ? "it is a mount whose file system no longer answers" : "";
    }
    if (stat(dir.c_str(), &parent) != 0 || parent.st_dev == self.st_dev) return "";
    return "it is already a mount point";
}

// Why the panel must not mount on |mount|, which exists, or empty when it may:
// a mount on a file or on a directory's entries would hide them.
std::string notAnEmptyDirectory(const std::string& mount) {
    struct stat st;
    if (stat(mount.c_str(), &st) != 0) return "cannot look at it (" + errnoText(errno) + ")";
    if (!S_ISDIR(st.st_mode)) return "it is not a directory";
    DIR* dir = opendir(mount.c_str());
    if (dir == nullptr) return "cannot read it (" + errnoText(errno) + ")";
    bool empty = true;
    while (const dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) empty = false;
    }
    closedir(dir);
    return empty ? "" : "it is a directory that is not empty";
}

// The kernel checks owner, group and mode itself (default_permissions), as on
// a proc node. Other users reach the nodes only with allow_other, which only
// root may use without an entry in /etc/fuse.conf.
std::string mountOptions() {
    std::string options = "fsname=touchpanel,subtype=touchpanel,auto_unmount,default_permissions";
    if (geteuid() == 0) options += ",allow_other";
    return options;
}

// Whether |mode| lets an open with |flags| through; for the mode faults, which
// hold for root too.
bool modeAllows(mode_t mode, int flags) {
    int access = flags & O_ACCMODE;
    bool reading = access != O_WRONLY;
    bool writing = access != O_RDONLY;
    return !(reading && (mode & 0444) == 0) && !(writing && (mode & 0222) == 0);
}

// The loop's own thread waits for its workers to finish, and they look at the
// exit flag only between requests, so fuse_exit alone ends nothing. A signal
// whose handler does nothing interrupts that wait, and the loop finds the flag
// set. No request is needed for it: this process must never use its own mount.
constexpr int kWakeSignal = SIGUSR1;

void onWake(int /* signal */) {}

void installWakeHandler() {
    struct sigaction action = {};
    action.sa_handler = onWake;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART, so that the interrupted wait returns.
    action.sa_flags = 0;
    sigaction(kWakeSignal, &action, nullptr);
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
    // Also as root: the mount is made through it (auto_unmount), so that once
    // made it goes away with this process, however that ends. Killed while
    // fusermount3 mounts, it loses its answer and leaves a dead mount; the
    // panel program's supervisor removes that.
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
    } else {
        // A second panel there would hide the first one's nodes and state.
        std::string why = mountedOn(dir_, mount_);
        if (why.empty()) why = notAnEmptyDirectory(mount_);
        if (!why.empty()) {
            *error = "cannot mount the simulated panel at " + mount_ + ": " + why +
                     "; expected a directory with nothing mounted on it";
            return false;
        }
    }
    std::string options = mountOptions();
    const char* argv[] = {"touchpanel", "-o", options.c_str()};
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
    installWakeHandler();
    {
        std::lock_guard<std::mutex> guard(unansweredLock_);
        stopping_ = false;
    }
    loopEnded_ = false;
    loop_ = std::thread([this] {
        // A mask this process was started with may block the wake-up, and
        // stop would then wait for good.
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, kWakeSignal);
        pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);
        fuse_loop_mt(fuse_, 0);
        std::lock_guard<std::mutex> guard(loopLock_);
        loopEnded_ = true;
        loopDone_.notify_all();
    });
    return true;
}

void SimulatedPanel::stop() {
    if (fuse_ == nullptr) return;
    {
        std::lock_guard<std::mutex> guard(unansweredLock_);
        stopping_ = true;
    }
    unansweredEnd_.notify_all();
    // Not by unmounting first: the loop would go on for as long as anyone
    // holds a node open. Closing the device, which fuse_unmount does, cuts
    // such holders off, and the lazy unmount after it always succeeds.
    fuse_exit(fuse_);
    {
        // Again and again: the signal is lost if it comes just before the wait.
        std::unique_lock<std::mutex> lock(loopLock_);
        while (!loopEnded_) {
            pthread_kill(loop_.native_handle(), kWakeSignal);
            loopDone_.wait_for(lock, std::chrono::milliseconds(10));
        }
    }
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

void SimulatedPanel::startAsCreated() {
    constexpr mode_t kAsCreated = 0600;
    std::lock_guard<std::mutex> hold(lock_);
    for (NodeState& node : nodes_) {
        node.mode = kAsCreated;
        node.owner = 0;
        node.group = 0;
    }
}

void SimulatedPanel::setFault(const Fault& fault) {
    std::lock_guard<std::mutex> guard(lock_);
    NodeFaults& faults = nodes_[static_cast<size_t>(fault.node)].faults;
    switch (fault.point) {
        case FaultPoint::kAbsent:
            faults.absent = true;
            break;
        case FaultPoint::kReadOnly:
            faults.mode = 0444;
            break;
        case FaultPoint::kWriteOnly:
            faults.mode = 0222;
            break;
        case FaultPoint::kInaccessible:
            faults.mode = 0000;
            break;
        case FaultPoint::kOpen:
            faults.openErr = fault.err;
            break;
        case FaultPoint::kOpenRead:
            faults.openReadErr = fault.err;
            break;
        case FaultPoint::kOpenWrite:
            faults.openWriteErr = fault.err;
            break;
        case FaultPoint::kRead:
            faults.readErr = fault.err;
            break;
        case FaultPoint::kWrite:
            faults.writeErr = fault.err;
            break;
        case FaultPoint::kText:
            faults.text = fault.text;
            break;
        case FaultPoint::kStall:
            faults.stall = true;
            break;
        case FaultPoint::kHang:
            faults.hang = true;
            break;
    }
}

void SimulatedPanel::clearFaults() {
    std::lock_guard<std::mutex> guard(lock_);
    for (NodeState& state : nodes_) state.faults = NodeFaults();
}

std::string SimulatedPanel::text(Node node) const {
    std::lock_guard<std::mutex> guard(lock_);
    const NodeState& state = nodes_[static_cast<size_t>(node)];
    return state.faults.text.value_or(state.text);
}

mode_t SimulatedPanel::mode(Node node) const {
    std::lock_guard<std::mutex> guard(lock_);
    const NodeState& state = nodes_[static_cast<size_t>(node)];
    return state.faults.mode.value_or(state.mode);
}

uid_t SimulatedPanel::owner(Node node) const {
    std::lock_guard<std::mutex> guard(lock_);
    return nodes_[static_cast<size_t>(node)].owner;
}

gid_t SimulatedPanel::group(Node node) const {
    std::lock_guard<std::mutex> guard(lock_);
    return nodes_[static_cast<size_t>(node)].group;
}

int SimulatedPanel::opens(Node node) const {
    std::lock_guard<std::mutex> guard(lock_);
    return nodes_[static_cast<size_t>(node)].opens;
}

bool SimulatedPanel::visible(Node node) const {
    std::lock_guard<std::mutex> guard(lock_);
    return !nodes_[static_cast<size_t>(node)].faults.absent;
}

// The kernel has checked the mode that getattr shows against the caller,
// letting root through; a mode fault refuses root here as well, before the
// driver's own open sees the request.
int SimulatedPanel::onOpen(Node node, int flags) {
    std::lock_guard<std::mutex> guard(lock_);
    NodeState& state = nodes_[static_cast<size_t>(node)];
    ++state.opens;
    const NodeFaults& faults = state.faults;
    if (faults.mode && !modeAllows(*faults.mode, flags)) return -EACCES;
    if (faults.openErr != 0) return -faults.openErr;
    bool writing = (flags & O_ACCMODE) != O_RDONLY;
    return -(writing ? faults.openWriteErr : faults.openReadErr);
}

int SimulatedPanel::onTruncate(Node node) const {
    std::lock_guard<std::mutex> guard(lock_);
    const NodeFaults& faults = nodes_[static_cast<size_t>(node)].faults;
    return faults.mode && !modeAllows(*faults.mode, O_WRONLY) ? -EACCES : 0;
}

int SimulatedPanel::onChmod(Node node, mode_t mode) {
    std::lock_guard<std::mutex> guard(lock_);
    NodeState& state = nodes_[static_cast<size_t>(node)];
    state.mode = mode & 07777;
    state.faults.mode.reset();
    return 0;
}

int SimulatedPanel::onChown(Node node, uid_t owner, gid_t group) {
    std::lock_guard<std::mutex> guard(lock_);
    NodeState& state = nodes_[static_cast<size_t>(node)];
    if (owner != static_cast<uid_t>(-1)) state.owner = owner;
    if (group != static_cast<gid_t>(-1)) state.group = group;
    return 0;
}

namespace {

// Whether the thread |tid| has SIGKILL pending: it is being killed, or its
// process ends (_exit from another thread). A request it made then ends in
// any driver, however it waits.
bool beingKilled(pid_t tid) {
    FILE* status = fopen(("/proc/" + std::to_string(tid) + "/status").c_str(), "re");
    if (status == nullptr) return true;  // gone already
    char line[256];
    bool killed = false;
    while (fgets(line, sizeof(line), status) != nullptr) {
        if (strncmp(line, "SigPnd:", 7) != 0 && strncmp(line, "ShdPnd:", 7) != 0) continue;
        unsigned long long pending = strtoull(line + 7, nullptr, 16);
        if ((pending & (1ULL << (SIGKILL - 1))) != 0) killed = true;
    }
    (void)fclose(status);
    return killed;
}

}  // namespace

int SimulatedPanel::waitUnanswered(bool interruptible) const {
    constexpr std::chrono::milliseconds kLookAgain{20};
    pid_t caller = fuse_get_context()->pid;
    std::unique_lock<std::mutex> lock(unansweredLock_);
    while (!stopping_) {
        if (interruptible && fuse_interrupted() != 0) return EINTR;
        if (beingKilled(caller)) return EINTR;
        unansweredEnd_.wait_for(lock, kLookAgain);
    }
    return EIO;
}

int SimulatedPanel::onRead(Node node, std::string* text) const {
    std::unique_lock<std::mutex> guard(lock_);
    const NodeState& state = nodes_[static_cast<size_t>(node)];
    if (state.faults.hang) {
        guard.unlock();
        return -waitUnanswered(false);
    }
    if (state.faults.readErr != 0) return -state.faults.readErr;
    *text = state.faults.text.value_or(state.text);
    return 0;
}

int SimulatedPanel::onWrite(Node node, const std::string& data) {
    std::unique_lock<std::mutex> guard(lock_);
    NodeState& state = nodes_[static_cast<size_t>(node)];
    if (state.faults.stall || state.faults.hang) {
        bool interruptible = !state.faults.hang;
        guard.unlock();
        return -waitUnanswered(interruptible);
    }
    if (state.faults.writeErr != 0) return -state.faults.writeErr;
    return -acceptWrite(node, data, &state.text);
}

}  // namespace touchpanel
