// Host stand-in for hwbinder. Each call is one packet of a SOCK_SEQPACKET
// connection: the code (or, in an answer, whether the stub knew the call),
// then the parcel's bytes, its descriptors passed as SCM_RIGHTS beside them.
#define LOG_TAG "HidlHostTransport"

#include <hidl/HostTransport.h>
#include <log/log.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

namespace android::hardware::details {

namespace {

using ::android::hidl::base::V1_0::IBase;

constexpr char kServiceDirVariable[] = "HIDL_HWSERVICE_DIR";
// Far beyond any call of a HAL's; a bigger packet fails the call. A device's
// binder transaction buffer (about 1 MiB, shared by the calls in flight)
// takes more, so a call between the two passes there and fails here.
constexpr size_t kMaxPacket = 64 * 1024;
// Sizes the control buffers of both directions, so a sender refuses a parcel with more descriptors
// than a receiver has room for.
constexpr size_t kMaxFds = 16;
constexpr uint32_t kAnswered = 0;
constexpr uint32_t kUnknownCall = 1;

std::mutex gStubLock;
// Built on first use, so a registration made during static initialization finds the table ready.
// Callers hold gStubLock.
std::map<std::string, HostStub>& stubs() {
    static std::map<std::string, HostStub> table;
    return table;
}

HostStub stubFor(const std::string& descriptor) {
    std::lock_guard<std::mutex> hold(gStubLock);
    auto found = stubs().find(descriptor);
    return found != stubs().end() ? found->second : nullptr;
}

// Unset and empty both give an empty string, which serving takes as in-process only and connecting
// as a failure.
std::string serviceDir() {
    const char* dir = getenv(kServiceDirVariable);
    return dir != nullptr ? dir : "";
}

bool socketAddress(const std::string& path, sockaddr_un* address) {
    *address = {};
    address->sun_family = AF_UNIX;
    // The terminating NUL needs a byte too, so with Linux's 108-byte sun_path a path of 107
    // characters still fits and one of 108 does not.
    if (path.size() >= sizeof(address->sun_path)) {
        ALOGE("hwbinder: the socket path %s is longer than %zu bytes", path.c_str(),
              sizeof(address->sun_path) - 1);
        return false;
    }
    memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Joins the word and the data in one buffer, so that a single sendmsg makes a single packet.
bool sendPacket(int socket, uint32_t word, const HostParcel& parcel) {
    if (parcel.fds().size() > kMaxFds) return false;
    std::string packet(reinterpret_cast<const char*>(&word), sizeof(word));
    packet += parcel.data();
    iovec part = {packet.data(), packet.size()};
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)] = {};
    if (!parcel.fds().empty()) {
        size_t size = sizeof(int) * parcel.fds().size();
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(size);
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        // CMSG_LEN leaves out the trailing padding that CMSG_SPACE counts. On a 64-bit build one
        // descriptor has length 20 in a space of 24, and the receiver gets its count from the
        // length: (20 - 16) / 4 = 1.
        header->cmsg_len = CMSG_LEN(size);
        memcpy(CMSG_DATA(header), parcel.fds().data(), size);
    }
    // A client gone before its answer must not end the service. Linux raises
    // no SIGPIPE on a SOCK_SEQPACKET socket in any case (HostTransportTest
    // holds the behaviour, not the flag); MSG_NOSIGNAL says it where it
    // matters.
    ssize_t sent = 0;
    do {
        // With MSG_NOSIGNAL a peer that hung up makes the send fail with EPIPE instead of killing
        // the process with SIGPIPE.
        sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(packet.size());
}

// False at the end of the connection or on a packet that does not fit.
bool receivePacket(int socket, uint32_t* word, HostParcel* parcel) {
    // The leading word shares this buffer, so a parcel's data can be at most 65532 bytes.
    std::string packet(kMaxPacket, '\0');
    iovec part = {packet.data(), packet.size()};
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    ssize_t got = 0;
    do {
        // Received descriptors are close-on-exec from the start, so a concurrent fork and exec
        // cannot leak them into a child.
        got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    // Ownership is set before the descriptors are stored and before the packet is judged, so the
    // parcel's destructor also closes those of a rejected packet.
    parcel->ownFds();
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
        size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        const auto* fds = reinterpret_cast<const int*>(CMSG_DATA(header));
        parcel->fds().insert(parcel->fds().end(), fds, fds + count);
    }
    // A hangup gives 0 and an error -1, both below the word's four bytes. A packet of exactly four
    // bytes is valid and carries an empty parcel.
    if (got < static_cast<ssize_t>(sizeof(*word)) || (message.msg_flags & MSG_TRUNC) != 0) {
        return false;
    }
    memcpy(word, packet.data(), sizeof(*word));
    parcel->data().assign(packet.data() + sizeof(*word), static_cast<size_t>(got) - sizeof(*word));
    return true;
}

// The process's binder threads, as configureRpcThreadpool sets them: a call
// runs only on a free one. A service with one thread (what
// defaultPassthroughServiceImplementation configures by default) takes the
// calls of all its clients one at a time, as on a device, although each
// client has a connection and a serving thread of its own here.
std::mutex gThreadsLock;
std::condition_variable gThreadFreed;
size_t gMaxThreads = 1;
size_t gBusyThreads = 0;

class BinderThread {
  public:
    BinderThread() {
        std::unique_lock<std::mutex> hold(gThreadsLock);
        gThreadFreed.wait(hold, [] { return gBusyThreads < gMaxThreads; });
        ++gBusyThreads;
    }
    ~BinderThread() {
        {
            std::lock_guard<std::mutex> hold(gThreadsLock);
            --gBusyThreads;
        }
        gThreadFreed.notify_one();
    }
    BinderThread(const BinderThread&) = delete;
    BinderThread& operator=(const BinderThread&) = delete;
};

// One client's calls, in order, until it hangs up.
void serveConnection(int connection, sp<IBase> service, HostStub stub) {
    for (;;) {
        uint32_t code = 0;
        HostParcel request;
        if (!receivePacket(connection, &code, &request)) break;
        HostParcel reply;
        bool known = false;
        {
            BinderThread thread;
            known = stub(*service, code, request, &reply);
        }
        if (!sendPacket(connection, known ? kAnswered : kUnknownCall, reply)) break;
    }
    close(connection);
}

void acceptCalls(int listener, const sp<IBase>& service, HostStub stub) {
    for (;;) {
        int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // These errors concern one attempt only; others end the loop, while connections
            // already accepted go on in their own threads.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            ALOGE("hwbinder: accept failed: %s; serving no more clients", strerror(errno));
            return;
        }
        // With a thread for each connection, calls from different clients can run in the service
        // at the same time.
        std::thread(serveConnection, connection, service, stub).detach();
    }
}

// Gives a listening socket that the caller owns, or -1.
int listenAt(const std::string& path) {
    sockaddr_un address;
    if (!socketAddress(path, &address)) return -1;
    int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (listener < 0) return -1;
    // A socket left by an earlier run of the service.
    unlink(path.c_str());
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, SOMAXCONN) != 0) {
        // close() may overwrite errno, which the caller logs as the reason.
        int err = errno;
        close(listener);
        errno = err;
        return -1;
    }
    return listener;
}

std::string socketPath(const std::string& dir, const std::string& descriptor,
                       const std::string& instance) {
    return dir + "/" + descriptor + "/" + instance;
}

}  // namespace

HostParcel::~HostParcel() {
    if (!mOwnsFds) return;
    // Descriptors already taken belong to whoever took them: with three received and one taken,
    // only the last two are closed.
    for (size_t i = mFdsTaken; i < mFds.size(); ++i) close(mFds[i]);
}

void HostParcel::writeInt32(int32_t value) {
    mData.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

// The length goes first and no NUL is added, so "abc" takes 4 + 3 bytes and embedded NULs survive.
void HostParcel::writeString(const std::string& text) {
    writeInt32(static_cast<int32_t>(text.size()));
    mData += text;
}

bool HostParcel::readInt32(int32_t* value) {
    // mRead never passes the end, so the subtraction cannot wrap. A failed read moves nothing.
    if (mData.size() - mRead < sizeof(*value)) return false;
    memcpy(value, mData.data() + mRead, sizeof(*value));
    mRead += sizeof(*value);
    return true;
}

bool HostParcel::readBool(bool* value) {
    int32_t word = 0;
    if (!readInt32(&word)) return false;
    *value = word != 0;
    return true;
}

bool HostParcel::readString(std::string* text) {
    int32_t size = 0;
    // The sign is tested before the cast, which would turn a negative length into a huge one. A
    // length of 20 with 10 bytes left fails, though the length itself has been consumed.
    if (!readInt32(&size) || size < 0 || mData.size() - mRead < static_cast<size_t>(size)) {
        return false;
    }
    text->assign(mData.data() + mRead, static_cast<size_t>(size));
    mRead += static_cast<size_t>(size);
    return true;
}

// Hands out descriptors in the order sent, and the caller must close each. Gives -1 when none is
// left.
int HostParcel::takeFd() {
    return mFdsTaken < mFds.size() ? mFds[mFdsTaken++] : -1;
}

BpHwBase::~BpHwBase() {
    close(mConnection);
}

bool BpHwBase::transact(uint32_t code, const HostParcel& request, HostParcel* reply) {
    std::lock_guard<std::mutex> hold(mLock);
    // As binder refuses a transaction too large for its buffer: the call
    // fails in the caller, and the connection and the service go on.
    if (sizeof(code) + request.data().size() > kMaxPacket) {
        ALOGE("hwbinder: call %u of %zu bytes is over the transport's limit of %zu", code,
              request.data().size(), kMaxPacket - sizeof(code));
        return false;
    }
    uint32_t answer = kUnknownCall;
    if (!sendPacket(mConnection, code, request) || !receivePacket(mConnection, &answer, reply)) {
        ALOGE("hwbinder: call %u failed: the service is gone", code);
        return false;
    }
    if (answer != kAnswered) ALOGE("hwbinder: the service does not know call %u", code);
    return answer == kAnswered;
}

void setHostBinderThreads(size_t maxThreads) {
    {
        std::lock_guard<std::mutex> hold(gThreadsLock);
        gMaxThreads = maxThreads > 0 ? maxThreads : 1;
    }
    gThreadFreed.notify_all();
}

void registerHostStub(const std::string& descriptor, HostStub stub) {
    std::lock_guard<std::mutex> hold(gStubLock);
    stubs()[descriptor] = stub;
}

bool serveHostService(const std::string& descriptor, const std::string& instance,
                      const sp<IBase>& service) {
    const std::string dir = serviceDir();
    if (dir.empty()) {
        ALOGI("hwbinder: no %s, so %s/%s is served in this process only", kServiceDirVariable,
              descriptor.c_str(), instance.c_str());
        // Counts as success, so registration works without a transport.
        return true;
    }
    HostStub stub = stubFor(descriptor);
    if (stub == nullptr) {
        ALOGE("hwbinder: no stub for %s: the interface library is not loaded", descriptor.c_str());
        return false;
    }
    // The result is ignored because the folder often exists already; another failure shows up when
    // bind fails. Only this level is created, so the service directory itself must exist.
    mkdir((dir + "/" + descriptor).c_str(), 0755);
    const std::string path = socketPath(dir, descriptor, instance);
    int listener = listenAt(path);
    if (listener < 0) {
        ALOGE("hwbinder: cannot serve at %s: %s", path.c_str(), strerror(errno));
        return false;
    }
    // The socket is already listening, so a client can connect as soon as this function returns.
    // The thread keeps its own copy of the service pointer.
    std::thread(acceptCalls, listener, service, stub).detach();
    return true;
}

bool hasHostServiceManager() {
    return !serviceDir().empty();
}

sp<BpHwBase> connectHostService(const std::string& descriptor, const std::string& instance) {
    const std::string dir = serviceDir();
    if (dir.empty()) {
        ALOGE("getService: %s/%s: no %s, so no service of another process can be reached",
              descriptor.c_str(), instance.c_str(), kServiceDirVariable);
        return nullptr;
    }
    const std::string path = socketPath(dir, descriptor, instance);
    sockaddr_un address;
    if (!socketAddress(path, &address)) return nullptr;
    int connection = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (connection < 0 ||
        connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        int err = errno;
        // No socket, or one that no service listens at: not registered (yet).
        if (err != ENOENT && err != ECONNREFUSED) {
            ALOGE("getService: %s/%s: cannot connect at %s: %s", descriptor.c_str(),
                  instance.c_str(), path.c_str(), strerror(err));
        }
        if (connection >= 0) close(connection);
        return nullptr;
    }
    return new BpHwBase(connection);
}

}  // namespace android::hardware::details
