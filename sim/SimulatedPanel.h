#pragma once

#include <sys/types.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "PanelNodes.h"

struct fuse;

namespace touchpanel {

// What an injected fault does to a node:
// - kAbsent hides it altogether (its lookups fail with ENOENT);
// - kReadOnly, kWriteOnly, kInaccessible give it the mode 0444, 0222 or 0000,
//   and an open that asks for an access the mode does not allow fails with
//   EACCES, for root as well, until the fault is cleared or a chmod gives the
//   node a mode of its own;
// - kOpen, kRead, kWrite make that step fail with the errno; kOpenRead strikes
//   only read-only opens, kOpenWrite only opens that include writing;
// - kText makes it read back a fixed text, whatever was written;
// - kStall takes every write and answers none until the caller is
//   interrupted (a signal: EINTR then), as a driver that waits on the panel
//   interruptibly; kHang answers no read and no write, whatever signal the
//   caller gets but SIGKILL, until the panel stops, as a driver in a
//   killable wait.
enum class FaultPoint {
    kAbsent,
    kReadOnly,
    kWriteOnly,
    kInaccessible,
    kOpen,
    kOpenRead,
    kOpenWrite,
    kRead,
    kWrite,
    kText,
    kStall,
    kHang,
};

struct Fault {
    Node node;
    FaultPoint point;
    int err = 0;       // for the open, read and write faults
    std::string text;  // for kText
};

// The touch driver's nodes served as a FUSE file system at DIR/proc, so a HAL
// whose working directory is DIR finds them at its relative "proc/..." paths.
// Requests are served on libfuse's worker threads; every method here may be
// called from any thread, also while requests are in flight. A process that
// serves the panel must not use the mount itself (a request it cannot answer
// would hold it for good): the programs run it in a process of its own.
// Running it takes SIGUSR1 over in this process.
//
// Like a proc node, each node has an owner, a group and a mode that chmod
// and chown change for the panel's life; the kernel checks them on every open
// as it does for any file (default permissions), and root passes. They start
// as a booted device has them once init's .rc lines ran: system:system 0660,
// the service's alone.
class SimulatedPanel {
  public:
    explicit SimulatedPanel(std::string dir);
    ~SimulatedPanel();  // Stops the panel if it still runs.

    SimulatedPanel(const SimulatedPanel&) = delete;
    SimulatedPanel& operator=(const SimulatedPanel&) = delete;

    // Why FUSE cannot be used here, or empty when it can.
    static std::string fuseProblem(const char* device = "/dev/fuse");

    // Creates DIR/proc if needed and mounts the nodes there. Returns false
    // with the reason in |error| when the mount cannot be made, or when
    // DIR/proc is anything but an empty directory with nothing mounted on it.
    bool start(std::string* error);
    // Unmounts and removes DIR/proc if start created it. Safe to repeat.
    void stop();

    std::string mountPoint() const { return mount_; }
    // The full path of a node in the mounted directory.
    std::string path(Node node) const;

    // Faults hold until cleared; a node keeps its value meanwhile, and writes
    // to a kText node still change it.
    void setFault(const Fault& fault);
    void setFault(Node node, FaultPoint point, int err = 0) { setFault({node, point, err, ""}); }
    void clearFaults();
    // Every node root:root 0600, as the driver creates them before init's
    // .rc lines hand them to the service: a device's first boot.
    void startAsCreated();

    // What the node reads back now.
    std::string text(Node node) const;
    // Its permission bits: what chmod last set (0660 before), unless a mode
    // fault shows instead.
    mode_t mode(Node node) const;
    uid_t owner(Node node) const;
    gid_t group(Node node) const;
    // How often the node was opened since start, by anyone.
    int opens(Node node) const;

    // For the file-system callbacks, which reach the panel through libfuse's
    // private data. Each returns 0 or a negated errno.
    bool visible(Node node) const;
    // |flags| as open(2) got them; only the access mode counts.
    int onOpen(Node node, int flags);
    int onTruncate(Node node) const;
    // The kernel has checked that the caller may; a chmod ends a mode fault.
    int onChmod(Node node, mode_t mode);
    // An id of -1 stays as it is, as chown(2) takes it.
    int onChown(Node node, uid_t owner, gid_t group);
    int onRead(Node node, std::string* text) const;
    int onWrite(Node node, const std::string& data);

  private:
    // A booted device's node: user and group system, as the .rc leaves it.
    static constexpr uid_t kBootedOwner = 1000;
    static constexpr gid_t kBootedGroup = 1000;
    static constexpr mode_t kBootedMode = 0660;

    // What the faults have made of a node; cleared all at once.
    struct NodeFaults {
        bool absent = false;
        std::optional<mode_t> mode;  // enforced on root too
        int openErr = 0;
        int openReadErr = 0;
        int openWriteErr = 0;
        int readErr = 0;
        int writeErr = 0;
        std::optional<std::string> text;
        bool stall = false;
        bool hang = false;
    };

    // Holds a read or write of a stalled or hung node; the errno it then
    // fails with.
    int waitUnanswered(bool interruptible) const;

    struct NodeState {
        std::string text;
        mode_t mode = kBootedMode;
        uid_t owner = kBootedOwner;
        gid_t group = kBootedGroup;
        NodeFaults faults;
        int opens = 0;
    };

    mutable std::mutex unansweredLock_;
    mutable std::condition_variable unansweredEnd_;
    bool stopping_ = false;  // guarded by unansweredLock_: no request waits then

    const std::string dir_;
    const std::string mount_;
    mutable std::mutex lock_;
    std::array<NodeState, kNodeCount> nodes_;
    struct fuse* fuse_ = nullptr;
    std::thread loop_;
    std::mutex loopLock_;
    std::condition_variable loopDone_;
    bool loopEnded_ = false;
    bool createdMount_ = false;
};

}  // namespace touchpanel
