/*
 * Blocks and unblocks the stop signals in the calling thread's mask, both from one list.
 */
#include "HeldSignals.h"

#include <pthread.h>

namespace touchscreenctl {

namespace {

constexpr int kHeld[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t heldSet() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kHeld) sigaddset(&held, signal);
    return held;
}

}  // namespace

HeldSignals::HeldSignals() {
    sigset_t held = heldSet();
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

void unblockStopSignals() {
    sigset_t held = heldSet();
    pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
}

HeldSignals::~HeldSignals() {
    // Setting the whole earlier mask, not unblocking the four, keeps blocked what was blocked
    // before.
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace touchscreenctl
