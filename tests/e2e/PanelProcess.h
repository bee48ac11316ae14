#pragma once

#include <FaultOption.h>
#include <PanelNodes.h>
#include <sys/types.h>

#include <mutex>
#include <string>

// The simulated panel served by a touchscreen_panel process of its own and
// driven over the program's control channel, so that the test process only
// ever uses the mount, as the HAL does on a device. Its methods are those of
// touchpanel::SimulatedPanel; any of them may be called from any thread. A
// panel that does not answer as expected fails the running test.
class PanelProcess {
  public:
    explicit PanelProcess(std::string dir);
    ~PanelProcess();  // Stops the panel if it still runs.

    PanelProcess(const PanelProcess&) = delete;
    PanelProcess& operator=(const PanelProcess&) = delete;

    // Starts the program and waits until it has mounted DIR/proc. False with
    // the reason in |error| when it cannot.
    bool start(std::string* error);
    // Ends the program, which unmounts and removes DIR/proc. Safe to repeat.
    void stop();

    std::string mountPoint() const { return mount_; }
    std::string path(touchpanel::Node node) const;

    void setFault(const touchpanel::Fault& fault);
    void setFault(touchpanel::Node node, touchpanel::FaultPoint point, int err = 0) {
        setFault({node, point, err, ""});
    }
    void clearFaults();

    std::string text(touchpanel::Node node) const;
    int opens(touchpanel::Node node) const;

  private:
    // Sends one command and returns its answer after "ok ", or fails the
    // test and returns "".
    std::string ask(const std::string& command) const;
    // Closes its input, which ends it, and waits (killing it after a while);
    // its wait status.
    int end(bool* killed);
    // One line from the program, without its newline; false at its end.
    bool readLine(std::string* line) const;

    const std::string dir_;
    const std::string mount_;
    pid_t pid_ = -1;
    int commands_ = -1;
    int answers_ = -1;
    mutable std::mutex lock_;
    mutable std::string pending_;
};
