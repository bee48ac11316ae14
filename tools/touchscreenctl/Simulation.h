#pragma once

#include <FaultOption.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace touchscreenctl {

// A fresh temporary directory with the simulated panel mounted at its proc/,
// unmounted and removed again when this goes.
//
// The panel is served by a child process forked from this one, since a
// process must not serve a mount that it also uses. Forked rather than the
// touchscreen_panel program: there is no program to find (installed, moved,
// or under the cross build's emulator), and this process has no threads yet.
// The child stops when its pipe from here ends, so it also cleans up after a
// tool killed by SIGKILL. While it runs, SIGINT, SIGTERM and SIGHUP stop the
// panel, remove the directory and then end this process as they would have;
// one that arrives while blocked does so once unblocked.
class Simulation {
  public:
    Simulation();
    ~Simulation();

    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Starts the panel and waits until it is mounted. False with a one-line
    // reason in |error| when the panel cannot run.
    bool start(const std::vector<touchpanel::Fault>& faults, std::string* error);
    // Before start: the nodes start root:root 0600, as the driver creates
    // them (a first boot), not as a booted device has them.
    void startAsCreated() { asCreated_ = true; }

    // The directory to run in (absolute), so that the HAL's proc/... paths
    // reach the panel.
    const std::string& dir() const { return dir_; }

  private:
    // Forks the child that serves the panel. Returns the pipe that brings its
    // first line ("ready MOUNT" or "error WHY"), or -1 with |error| set.
    int forkPanel(const std::vector<touchpanel::Fault>& faults, std::string* error);
    // Stops the panel, removes the directory and forgets both.
    void stop();

    std::string dir_;
    pid_t panel_ = -1;
    int control_ = -1;  // the child's input: it stops when this closes
    bool asCreated_ = false;
};

}  // namespace touchscreenctl
