#pragma once

#include <signal.h>

namespace touchscreenctl {

// Holds off the signals that end the tool (SIGINT, SIGTERM, SIGHUP, SIGQUIT)
// while a node is not as it was found. Each one sent meanwhile stays pending
// and ends the tool, as it would have, once the mask as it was comes back.
class HeldSignals {
  public:
    HeldSignals();
    ~HeldSignals();

    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

  private:
    sigset_t saved_;
};

// Lets the calling thread take the signals that HeldSignals holds: one
// pending, or sent later, is delivered to it with the action it has.
void unblockStopSignals();

}  // namespace touchscreenctl
