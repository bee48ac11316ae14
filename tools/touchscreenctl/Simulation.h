#pragma once

#include <FaultOption.h>

#include <memory>
#include <string>
#include <vector>

namespace touchpanel {
class SimulatedPanel;
}  // namespace touchpanel

namespace touchscreenctl {

// A fresh temporary directory with the simulated panel mounted at its proc/,
// unmounted and removed again when this goes.
class Simulation {
  public:
    Simulation();
    ~Simulation();

    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // False with a one-line reason in |error| when the panel cannot run.
    bool start(const std::vector<touchpanel::Fault>& faults, std::string* error);

    // The directory to run in, so that the HAL's proc/... paths reach the panel.
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
    std::unique_ptr<touchpanel::SimulatedPanel> panel_;
};

}  // namespace touchscreenctl
