#include "BenchNode.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <mntent.h>
#include <stdlib.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "NodePaths.h"

using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;

namespace benchnode {

namespace {

constexpr char kRestingText[] = "1\n";

std::string gMount;
std::string gDir;
std::string gNode;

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

}  // namespace

bool create(std::string* error) {
    for (const std::string& dir : candidates()) {
        if (!isWritableTmpfs(dir)) continue;
        std::string tmpl = dir + "/touchscreen-bench-XXXXXX";
        if (mkdtemp(tmpl.data()) == nullptr) continue;
        gMount = dir;
        gDir = tmpl;
        gNode = gDir + "/node";
        reset();
        GESTURE_PATH = BIGPALM_PATH = EDGE_INHIBITION_PATH = PENMODE_PATH = EDGE_GRIDZONE_PATH =
                gNode.c_str();
        if (access(gNode.c_str(), R_OK | W_OK) == 0) return true;
        *error = "cannot create " + gNode + ": " + strerror(errno);
        return false;
    }
    *error = "no writable tmpfs found (tried /dev/shm and every tmpfs mount)";
    return false;
}

void remove() {
    unlink(gNode.c_str());
    rmdir(gDir.c_str());
}

const char* path() {
    return gNode.c_str();
}

const std::string& mountPoint() {
    return gMount;
}

void reset() {
    int fd = open(gNode.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ssize_t ignored = write(fd, kRestingText, strlen(kRestingText));
    (void)ignored;
    close(fd);
}

}  // namespace benchnode
