#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace touchscreenctl {

// How long one node operation may take before the run gives up on the node.
// A node swapped for a FIFO blocks the HAL's open for good, a driver that
// never answers blocks its read; neither may hold the tool, or the lock.
constexpr std::chrono::seconds kNodeBound{5};

// Watches the node operations of one run from a thread of its own. An
// operation that outlasts the bound is interrupted (an empty SIGALRM handler
// without SA_RESTART: a blocked open or read returns EINTR), and from then on
// the stop signals that the run holds end the tool: the watching thread
// stops blocking them, so one pending or sent later is delivered there, with
// the action it has. The thread starts with those signals blocked, so that
// while the bound holds they stay held as the caller holds them. An
// operation that not even the interruption ends (a FUSE request whose server
// took it and stopped) ends the tool, with one line, shortly after.
class NodeBound {
  public:
    explicit NodeBound(std::chrono::milliseconds bound = kNodeBound);
    ~NodeBound();

    NodeBound(const NodeBound&) = delete;
    NodeBound& operator=(const NodeBound&) = delete;

    // Around one operation on |node|; end() is false when it outlasted the
    // bound, and so is every end() after that.
    void begin(const std::string& node);
    bool end();

    bool expired() const { return expired_; }
    // The node whose operation outlasted the bound.
    const std::string& expiredNode() const { return expiredNode_; }
    // From now on the line of a tool that cannot be interrupted points at
    // the restore command printed before.
    static void noteRestoreCommand();

    // "proc/NODE did not answer within 5 s", for a finding.
    std::string expiredText() const;

  private:
    void watch();
    void count();
    [[noreturn]] void endTheTool() const;

    std::chrono::milliseconds bound_;
    pthread_t caller_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool active_ = false;
    bool stopping_ = false;
    // The operation's time so far, without the time the tool was stopped.
    std::chrono::milliseconds counted_{0};
    std::chrono::steady_clock::time_point lastLook_;
    std::string node_;
    std::atomic<bool> expired_{false};
    std::string expiredNode_;
    struct sigaction savedAlarm_ = {};
    std::thread thread_;
};

}  // namespace touchscreenctl
