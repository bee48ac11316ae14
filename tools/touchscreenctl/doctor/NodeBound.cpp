#include "NodeBound.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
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
// How often the time an operation takes is counted, and the most one look
// counts.
constexpr std::chrono::milliseconds kStep{50};
constexpr std::chrono::milliseconds kLongestStep{200};

void interrupted(int /*signal*/) {}

// Whether a restore command was printed, for the last line.
std::atomic<bool> gRestorePrinted{false};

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
        counted_ = std::chrono::milliseconds::zero();
        lastLook_ = std::chrono::steady_clock::now();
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

void NodeBound::noteRestoreCommand() {
    gRestorePrinted = true;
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
                  "report%s\n",
                  expiredText().c_str(),
                  gRestorePrinted ? ": put the nodes back with the restore command above once it "
                                    "answers"
                                  : "");
    (void)fflush(stderr);
    _exit(1);
}

// The time since the last look counts at most one step and a little more:
// a longer gap is time in which the whole tool was stopped (SIGSTOP, a
// suspended machine), which the node cannot be blamed for.
void NodeBound::count() {
    auto now = std::chrono::steady_clock::now();
    auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastLook_);
    lastLook_ = now;
    counted_ += std::min(gap, kLongestStep);
}

void NodeBound::watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (!active_) {
            changed_.wait(lock);
            continue;
        }
        if (!expired_) {
            changed_.wait_for(lock, kStep);
            if (!active_ || stopping_) continue;
            count();
            if (counted_ < bound_) continue;
            expiredNode_ = node_;
            expired_ = true;
            unblockStopSignals();
        }
        count();
        if (counted_ > bound_ + kGrace) endTheTool();
        pthread_kill(caller_, SIGALRM);
        changed_.wait_for(lock, kInterruptAgain);
    }
}

}  // namespace touchscreenctl
