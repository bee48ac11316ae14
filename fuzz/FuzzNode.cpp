#include "FuzzNode.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "NodePaths.h"

using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;

namespace fuzznode {

namespace {

std::string gDir;
std::string gNode;
// libFuzzer's own SIGXFSZ handler (it ends the run), while a limit is ours.
struct sigaction gFileSizeAction;
bool gLimited = false;

// Every path variable the library reads a node through, one per row.
void pointPathsAt(const char* path) {
    for (const auto& row : ::vendor::orvane::hardware::touchscreen::features::kFeatureRows) {
        *pathVariable(row.id) = path;
    }
}

void setFileSizeLimit(rlim_t limit) {
    struct rlimit bound = {};
    check(getrlimit(RLIMIT_FSIZE, &bound) == 0, "cannot read the file-size limit");
    bound.rlim_cur = limit;
    check(setrlimit(RLIMIT_FSIZE, &bound) == 0, "cannot set the file-size limit");
}

// Whatever is at the node's path goes: a file, a link or a folder.
void clear() {
    liftSizeLimit();
    pointPathsAt(gNode.c_str());
    if (unlink(gNode.c_str()) != 0 && (errno == EISDIR || errno == EPERM)) rmdir(gNode.c_str());
}

void removeNode() {
    clear();
    rmdir(gDir.c_str());
}

int openNode(int flags) {
    int fd = open(gNode.c_str(), flags | O_CLOEXEC, 0600);
    check(fd >= 0, "cannot open the node file");
    return fd;
}

// Root reads and writes a file of mode 0000 all the same; without these
// two capabilities it meets the mode as the service's user does.
void dropFileAccessOverride() {
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    check(syscall(SYS_capget, &header, data) == 0, "cannot read the capabilities");
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    check(syscall(SYS_capset, &header, data) == 0, "cannot drop CAP_DAC_OVERRIDE");
}

}  // namespace

void liftSizeLimit() {
    setFileSizeLimit(RLIM_INFINITY);
    if (gLimited) sigaction(SIGXFSZ, &gFileSizeAction, nullptr);
    gLimited = false;
}

void setUp() {
    // tmpfs keeps each iteration's open, write and read off the disk.
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    tmpl += "/touchscreen-fuzz-XXXXXX";
    check(mkdtemp(tmpl.data()) != nullptr, "cannot make the node folder");
    gDir = tmpl;
    gNode = gDir + "/node";
    dropFileAccessOverride();
    replace("", 0);
    atexit(removeNode);
    // Each fault must be the one it stands for, or a run shows nothing.
    setFault(Fault::kUnreadable);
    check(open(gNode.c_str(), O_RDONLY | O_CLOEXEC) < 0 && errno == EACCES,
          "a node of mode 0000 opens here");
    setFault(Fault::kFailingIo);
    check(probeRead(1) == -EIO, "the failing node's read does not fail with EIO");
    replace("", 0);
}

void replace(const void* data, size_t size) {
    clear();
    int fd = openNode(O_WRONLY | O_CREAT | O_TRUNC);
    check(size == 0 || write(fd, data, size) == static_cast<ssize_t>(size),
          "cannot write the node file");
    close(fd);
}

void setFault(Fault fault, size_t sizeLimit) {
    replace("", 0);
    switch (fault) {
        case Fault::kNone:
            break;
        case Fault::kMissing:
            clear();
            break;
        case Fault::kDirectory:
            clear();
            check(mkdir(gNode.c_str(), 0700) == 0, "cannot make the node a folder");
            break;
        case Fault::kUnreadable:
            check(chmod(gNode.c_str(), 0) == 0, "cannot take the node's mode away");
            break;
        case Fault::kShortWrite: {
            // A write past the limit is then short or EFBIG, as a node's
            // can be, not a signal.
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            check(sigaction(SIGXFSZ, &ignore, &gFileSizeAction) == 0, "cannot ignore SIGXFSZ");
            gLimited = true;
            setFileSizeLimit(sizeLimit);
            break;
        }
        case Fault::kFailingIo:
            // The fuzzer's own memory at address 0, which no mapping holds.
            clear();
            check(symlink("/proc/self/mem", gNode.c_str()) == 0, "cannot link the node");
            break;
        case Fault::kNullPath:
            pointPathsAt(nullptr);
            break;
    }
}

std::string content() {
    int fd = openNode(O_RDONLY);
    std::string text;
    char chunk[512];
    ssize_t count;
    while ((count = read(fd, chunk, sizeof(chunk))) > 0) text.append(chunk, count);
    close(fd);
    return text;
}

bool present() {
    struct stat st;
    return lstat(gNode.c_str(), &st) == 0;
}

int32_t probeRead(size_t limit) {
    int fd = open(gNode.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
    std::unique_ptr<char[]> buf(new char[limit + 1]);
    ssize_t count = read(fd, buf.get(), limit);
    int err = errno;
    close(fd);
    return count < 0 ? -err : 0;
}

void check(bool ok, const char* what) {
    if (ok) return;
    struct rlimit unbounded = {RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &unbounded);
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
}

}  // namespace fuzznode

// Takes the library's log lines instead of liblog. Formatting them still
// reads every argument, so a text that is not terminated within its buffer
// shows under AddressSanitizer here.
extern "C" int __android_log_print(int /* prio */, const char* /* tag */, const char* fmt, ...) {
    char line[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof(line), fmt, args);
    va_end(args);
    return 1;
}

// Both targets set their node up once, before the first input.
extern "C" int LLVMFuzzerInitialize(int* /* argc */, char*** /* argv */) {
    fuzznode::setUp();
    return 0;
}
