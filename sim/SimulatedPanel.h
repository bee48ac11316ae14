#pragma once

#include <array>
#include <mutex>
#include <string>
#include <thread>

#include "PanelNodes.h"

struct fuse;

namespace touchpanel {

// Where an injected fault strikes. kAbsent hides the node altogether (its
// lookups fail with ENOENT); the others make that step fail with the errno.
enum class FaultPoint { kAbsent, kOpen, kRead, kWrite };

// The touch driver's nodes served as a FUSE file system at DIR/proc, so a HAL
// whose working directory is DIR finds them at its relative "proc/..." paths.
// Requests are served on libfuse's worker threads; every method here may be
// called from any thread, also while requests are in flight.
class SimulatedPanel {
  public:
    explicit SimulatedPanel(std::string dir);
    ~SimulatedPanel();  // Stops the panel if it still runs.

    SimulatedPanel(const SimulatedPanel&) = delete;
    SimulatedPanel& operator=(const SimulatedPanel&) = delete;

    // Why FUSE cannot be used here, or empty when it can.
    static std::string fuseProblem(const char* device = "/dev/fuse");

    // Creates DIR/proc if needed and mounts the nodes there. Returns false
    // with the reason in |error| when the mount cannot be made.
    bool start(std::string* error);
    // Unmounts and removes DIR/proc if start created it. Safe to repeat.
    void stop();

    std::string mountPoint() const { return mount_; }
    // The full path of a node in the mounted directory.
    std::string path(Node node) const;

    // Faults hold until cleared; an absent node keeps its value meanwhile.
    void setFault(Node node, FaultPoint point, int err = 0);
    void clearFaults();

    // What the node reads back now.
    std::string text(Node node) const;
    // How often the node was opened since start, by anyone.
    int opens(Node node) const;

    // For the file-system callbacks, which reach the panel through libfuse's
    // private data. Each returns 0 or a negated errno.
    bool visible(Node node) const;
    int onOpen(Node node);
    int onRead(Node node, std::string* text) const;
    int onWrite(Node node, const std::string& data);

  private:
    struct NodeState {
        std::string text;
        bool absent = false;
        int openErr = 0;
        int readErr = 0;
        int writeErr = 0;
        int opens = 0;
    };

    void unmount();

    const std::string dir_;
    const std::string mount_;
    mutable std::mutex lock_;
    std::array<NodeState, kNodeCount> nodes_;
    struct fuse* fuse_ = nullptr;
    std::thread loop_;
    bool createdMount_ = false;
};

}  // namespace touchpanel
