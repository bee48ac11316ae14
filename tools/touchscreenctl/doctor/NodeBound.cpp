#include "NodeBound.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "HeldSignals.h"

namespace touchscreenctl {

namespace {

// How often the caller is interrupted again once the bound has passed, in
// case the first signal came just before it blocked.
constexpr std::chrono::milliseconds kInterruptAgain{50};
// How long an operation may go on once interrupted: one that a signal cannot
// end (a FUSE request its server has taken and never answers) ends the tool.
constexpr std::chrono::seconds kGrace{2};

void interrupted(int /*signal*/) {}

}  // namespace

NodeBound::NodeBound(std::chrono::milliseconds bound) : bound_(bound), caller_(pthread_self()) {
    struct sigaction action = {};
    action.sa_handler = interrupted;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked call returns EINTR
    sigaction(SIGALRM, &action, &savedAlarm_);
    // The thread takes the signal mask it is created with.
    HeldSignals held;
    thread_ = std::thread([this] { watch(); });
}

NodeBound::~NodeBound() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    sigaction(SIGALRM, &savedAlarm_, nullptr);
}

void NodeBound::begin(const std::string& node) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        node_ = node;
        active_ = true;
        deadline_ = std::chrono::steady_clock::now() + bound_;
    }
    changed_.notify_all();
}

bool NodeBound::end() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        active_ = false;
    }
    changed_.notify_all();
    return !expired_;
}

std::string NodeBound::expiredText() const {
    auto ms = static_cast<long>(bound_.count());
    std::string within =
            ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    return expiredNode_ + " did not answer within " + within;
}

// The caller cannot be reached: the report it would print is lost, but the
// run must not hold the nodes' lock, or the terminal, for good.
void NodeBound::endTheTool() const {
    (void)fprintf(stderr,
                  "touchscreenctl: %s and cannot be interrupted; the tool ends here, without its "
                  "report: put the nodes back with the restore command above once it answers\n",
                  expiredText().c_str());
    (void)fflush(stderr);
    _exit(1);
}

void NodeBound::watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (!active_) {
            changed_.wait(lock);
            continue;
        }
        if (!expired_) {
            if (changed_.wait_until(lock, deadline_) != std::cv_status::timeout) continue;
            if (!active_ || stopping_) continue;
            expiredNode_ = node_;
            expired_ = true;
            unblockStopSignals();
        }
        if (std::chrono::steady_clock::now() > deadline_ + kGrace) endTheTool();
        pthread_kill(caller_, SIGALRM);
        changed_.wait_for(lock, kInterruptAgain);
    }
}

}  // namespace touchscreenctl
