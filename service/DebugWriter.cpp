#include "DebugWriter.h"

#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

namespace {

// SIGPIPE blocked in this thread for the object's life. A SIGPIPE that a
// write raised meanwhile is taken back before the old mask returns; one that
// was pending already is left for its owner.
class PipeSignalHeld {
  public:
    PipeSignalHeld() {
        sigemptyset(&mPipe);
        sigaddset(&mPipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &mPipe, &mOld);
        sigset_t pending;
        sigpending(&pending);
        mWasPending = sigismember(&pending, SIGPIPE) == 1;
    }
    ~PipeSignalHeld() {
        if (!mWasPending) {
            const timespec none = {};
            while (sigtimedwait(&mPipe, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &mOld, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

  private:
    sigset_t mPipe;
    sigset_t mOld;
    bool mWasPending = false;
};

// Waits until |fd| takes data; 0 or the errno that says it never will.
int waitWritable(pollfd* entry, int timeoutMs) {
    int ready = 0;
    do {
        ready = poll(entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    if ((entry->revents & POLLNVAL) != 0) return EBADF;
    if ((entry->revents & POLLERR) != 0) return EPIPE;
    return 0;
}

}  // namespace

int writeDebugText(int fd, const std::string& text, int timeoutMs) {
    PipeSignalHeld held;
    size_t done = 0;
    while (done < text.size()) {
        pollfd entry = {fd, POLLOUT, 0};
        int err = waitWritable(&entry, timeoutMs);
        if (err != 0) return err;
        // A pipe with room takes up to PIPE_BUF bytes without blocking,
        // whatever the descriptor's flags.
        size_t chunk = std::min(text.size() - done, static_cast<size_t>(PIPE_BUF));
        ssize_t written = write(fd, text.data() + done, chunk);
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return errno;
        }
        done += static_cast<size_t>(written);
    }
    return 0;
}

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
