/*
 * Sets up, hands out and cleans up the files that the benchmarks read and write. create() picks a
 * writable tmpfs, makes a private directory there and keeps its paths in the globals below, which
 * path(), use() and remove() then read. It therefore has to run first, and remove() last. use()
 * can be called between them to switch the library's path variables to the other kind and reset
 * that kind's text.
 */
#include "BenchNode.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <mntent.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "NodePaths.h"

using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;
namespace features = ::vendor::orvane::hardware::touchscreen::features;

namespace benchnode {

namespace {

constexpr char kRestingText[] = "1\n";
constexpr char kSharedComm[] = "/proc/self/comm";
// Resolves to the comm of whichever thread opens it.
constexpr char kThreadComm[] = "/proc/thread-self/comm";

std::string gMount;
std::string gDir;
std::string gNode;
std::vector<std::string> gThreadNodes;
// PR_GET_NAME fills up to 16 bytes, the terminator included.
char gComm[16] = {};

bool isWritableTmpfs(const std::string& dir) {
    struct statfs fs = {};
    return statfs(dir.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC &&
           access(dir.c_str(), W_OK) == 0;
}

// /dev/shm first, as nearly every Linux host has it; else any other tmpfs.
std::vector<std::string> candidates() {
    std::vector<std::string> dirs = {"/dev/shm"};
    if (FILE* mounts = setmntent("/proc/self/mounts", "r")) {
        while (mntent* entry = getmntent(mounts)) {
            if (strcmp(entry->mnt_type, "tmpfs") == 0) dirs.push_back(entry->mnt_dir);
        }
        endmntent(mounts);
    }
    return dirs;
}

// A tmpfs file is created and emptied first; a proc file replaces its text.
bool putRestingText(const char* path, int flags) {
    int fd = open(path, flags | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = write(fd, kRestingText, strlen(kRestingText)) >= 0;
    close(fd);
    return ok;
}

bool makeTmpfsNodes(int maxThreads, std::string* error) {
    for (const std::string& dir : candidates()) {
        if (!isWritableTmpfs(dir)) continue;
        std::string tmpl = dir + "/touchscreen-bench-XXXXXX";
        // mkdtemp replaces the X's in place, so tmpl then holds the real directory name.
        if (mkdtemp(tmpl.data()) == nullptr) continue;
        gMount = dir;
        gDir = tmpl;
        gNode = gDir + "/node";
        for (int i = 0; i < maxThreads; ++i) {
            // Only the paths are made here; the files appear when use() writes their resting text.
            gThreadNodes.push_back(gDir + "/node-" + std::to_string(i));
        }
        return true;
    }
    *error = "no writable tmpfs found (tried /dev/shm and every tmpfs mount)";
    return false;
}

}  // namespace

const char* name(Kind kind) {
    return kind == Kind::kTmpfs ? "tmpfs" : "procfs";
}

bool create(int maxThreads, std::string* error) {
    if (!makeTmpfsNodes(maxThreads, error)) return false;
    // The name must be saved before the write to kSharedComm below replaces it. prctl acts on the
    // calling thread and /proc/self/comm is the main thread's, so create() and remove() belong on
    // the main thread.
    prctl(PR_GET_NAME, gComm);
    if (!putRestingText(gNode.c_str(), O_CREAT | O_TRUNC)) {
        *error = "cannot create " + gNode + ": " + strerror(errno);
        return false;
    }
    if (!putRestingText(kSharedComm, 0)) {
        *error = std::string("cannot write ") + kSharedComm + ": " + strerror(errno);
        return false;
    }
    use(Kind::kTmpfs);
    return true;
}

void remove() {
    unlink(gNode.c_str());
    for (const std::string& node : gThreadNodes) unlink(node.c_str());
    // rmdir takes only an empty directory, so the unlinks come first.
    rmdir(gDir.c_str());
    prctl(PR_SET_NAME, gComm);
}

const char* path(Kind kind, bool ownFile, int thread) {
    if (kind == Kind::kProcfs) return ownFile ? kThreadComm : kSharedComm;
    if (!ownFile) return gNode.c_str();
    // The index wraps: with 8 nodes, thread 9 gets node-1. create() must have been given at least
    // one thread, or this divides by zero.
    return gThreadNodes[static_cast<size_t>(thread) % gThreadNodes.size()].c_str();
}

const std::string& mountPoint() {
    return gMount;
}

void use(Kind kind) {
    const char* node = path(kind, false, 0);
    for (const features::FeatureRow& row : features::kFeatureRows) *pathVariable(row.id) = node;
    if (kind == Kind::kProcfs) {
        putRestingText(kSharedComm, 0);
        return;
    }
    // Without O_TRUNC, "1\n" written over a leftover "0,0" would leave "1\n0".
    putRestingText(gNode.c_str(), O_CREAT | O_TRUNC);
    for (const std::string& own : gThreadNodes) putRestingText(own.c_str(), O_CREAT | O_TRUNC);
}

}  // namespace benchnode
