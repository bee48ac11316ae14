#include "DebugCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include "Commands.h"
#include "HalLog.h"
#include "doctor/NodeBound.h"

namespace touchscreenctl {

namespace {

using ::android::hardware::hidl_handle;
using ::android::hardware::hidl_string;
using ::android::hardware::hidl_vec;

// The largest call the host stand-in's transport carries; a device's binder
// transaction buffer (about 1 MiB, shared by the process's calls) is larger.
constexpr size_t kHostCallLimit = size_t{64} * 1024;

// Copies what the HAL writes to the pipe onto stdout, each write of the
// tool's own, so that output lost (a full disk, a reader gone, a full pipe
// nobody reads within the bound) is the tool's failure, as for every other
// command: the HAL, perhaps in the service's process, would only log it
// there. On the first failure it stops reading and closes the pipe, so that
// the HAL's write fails too instead of waiting.
class OutputRelay {
  public:
    explicit OutputRelay(int readEnd) : mReadEnd(readEnd), mThread([this] { relay(); }) {}
    ~OutputRelay() {
        if (mThread.joinable()) mThread.join();
    }
    OutputRelay(const OutputRelay&) = delete;
    OutputRelay& operator=(const OutputRelay&) = delete;

    // Once the HAL's end is closed: 0, or the errno that lost the output.
    int finish() {
        mThread.join();
        return mError;
    }

  private:
    void relay() {
        char buf[4096];
        for (;;) {
            ssize_t got = read(mReadEnd, buf, sizeof(buf));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            mError = writeAll(buf, static_cast<size_t>(got));
            if (mError != 0) break;
        }
        close(mReadEnd);
    }

    static int writeAll(const char* data, size_t size) {
        const int boundMs = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(kNodeBound).count());
        while (size > 0) {
            pollfd entry = {STDOUT_FILENO, POLLOUT, 0};
            int ready = poll(&entry, 1, boundMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return errno;
            if (ready == 0) return ETIMEDOUT;
            ssize_t written = write(STDOUT_FILENO, data, size);
            if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (written < 0) return errno;
            data += written;
            size -= static_cast<size_t>(written);
        }
        return 0;
    }

    int mReadEnd;
    int mError = 0;
    std::thread mThread;
};

std::string transportFailure(const std::vector<std::string>& options) {
    size_t bytes = 0;
    for (const std::string& option : options) bytes += option.size() + sizeof(int32_t);
    std::string text = "debug failed in transport: ";
    if (bytes >= kHostCallLimit) {
        return text + "its options (" + std::to_string(bytes) +
               " bytes) may be over the call's size limit (64 KiB in the host stand-in's "
               "transport; the binder transaction buffer on a device); or the service died";
    }
    return text + "the service died or refused the call";
}

}  // namespace

int runDebug(ITouchscreen& hal, const std::vector<std::string>& options) {
    (void)fflush(stdout);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        fail("cannot make a pipe for the output: " + describeErrno(errno));
        return 1;
    }
    native_handle_t* handle = native_handle_create(1, 0);
    if (handle == nullptr) {
        close(fds[0]);
        close(fds[1]);
        fail("cannot make a handle for the output");
        return 1;
    }
    OutputRelay relay(fds[0]);
    handle->data[0] = fds[1];
    hidl_vec<hidl_string> args(options.begin(), options.end());
    bool ok = hal.debug(hidl_handle(handle), args).isOk();
    native_handle_close(handle);
    native_handle_delete(handle);
    int lost = relay.finish();
    if (!ok) {
        fail(transportFailure(options));
        return 1;
    }
    if (lost == ETIMEDOUT) {
        fail("cannot write the output: nobody read it within " +
             std::to_string(kNodeBound.count()) + " s");
        return 1;
    }
    if (lost != 0) {
        fail("cannot write the output: " + describeErrno(lost));
        return 1;
    }
    return 0;
}

}  // namespace touchscreenctl
