#include "HeldSignals.h"

#include <pthread.h>

namespace touchscreenctl {

namespace {

constexpr int kHeld[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

HeldSignals::HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kHeld) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

HeldSignals::~HeldSignals() {
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace touchscreenctl
