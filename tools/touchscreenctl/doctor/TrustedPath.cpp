#include "TrustedPath.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "Escape.h"
#include "HalLog.h"

namespace touchscreenctl {

namespace {

// Group write counts as others too, whoever is in the group.
constexpr mode_t kOthersMayWrite = S_IWGRP | S_IWOTH;
constexpr long kKernelFileSystems[] = {PROC_SUPER_MAGIC, SYSFS_MAGIC};

bool trustedOwner(uid_t uid) {
    return uid == 0 || uid == geteuid();
}

// Keeps the setuid, setgid and sticky bits beside the permissions, so a sticky folder open to all
// shows as 1777.
std::string modeText(mode_t mode) {
    char text[8];
    (void)snprintf(text, sizeof(text), "%04o", mode & 07777);
    return text;
}

// "/data" gives "/", which is where the climb in untrustedFolders() ends.
std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Empty when the path does not resolve, which callers must test for.
std::string resolved(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) != nullptr ? buf : "";
}

// Why |folder| is not safe, given what lies in it on the way down (owned by
// |entryOwner|), or empty. Names are the tree's, and may hold anything a
// terminal obeys: they are escaped.
std::string folderProblem(const std::string& folder, const struct stat& st, uid_t entryOwner,
                          bool hasEntry) {
    // The owner comes first because he can change the mode at will, whatever it is now.
    if (!trustedOwner(st.st_uid)) {
        return escaped(folder) + " belongs to user " + std::to_string(st.st_uid) +
               ", who could put other files in it";
    }
    if ((st.st_mode & kOthersMayWrite) == 0) return "";
    bool sticky = (st.st_mode & S_ISVTX) != 0;
    // In a sticky folder only an entry's owner, the folder's owner or root may rename or remove
    // it. With mode 1777, an entry of uid 0 passes and one of another user does not. The first
    // folder has no entry yet; untrustedNode() checks the node's owner there.
    if (sticky && (!hasEntry || trustedOwner(entryOwner))) return "";
    return escaped(folder) + " (mode " + modeText(st.st_mode) +
           ") may be changed by users other than " + "root and this one" +
           (sticky ? ", and what lies in it is another user's" : "");
}

// Where the driver's node NAME stands on a device.
constexpr char kDeviceProc[] = "/proc";

std::string baseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool inside(const std::string& path, const std::string& folder) {
    return folder != "/" && path.size() > folder.size() + 1 &&
           path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Which mount |path| lies on, and whether it is the root of one, where the
// kernel and the C library tell (statx, Linux 5.8); the device alone else.
struct MountOf {
    dev_t dev = 0;
    bool known = false;
    uint64_t id = 0;
    bool root = false;
};

MountOf mountOf(const std::string& path) {
    MountOf mount;
    struct stat st = {};
    if (stat(path.c_str(), &st) == 0) mount.dev = st.st_dev;
#if defined(STATX_MNT_ID) && defined(STATX_ATTR_MOUNT_ROOT)
    struct statx sx = {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &sx) == 0 &&
        (sx.stx_mask & STATX_MNT_ID) != 0) {
        mount.known = true;
        mount.id = sx.stx_mnt_id;
        mount.root = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                     (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
#endif
    return mount;
}

// A mount point as /proc/self/mountinfo names it (its fifth field, with
// space, tab, newline and backslash as \ooo).
std::string mountPointText(const std::string& path) {
    std::string text;
    for (char c : path) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char octal[8];
            (void)snprintf(octal, sizeof(octal), "\\%03o", static_cast<unsigned char>(c));
            text += octal;
        } else {
            text += c;
        }
    }
    return text;
}

// Whether anything is mounted at |path|, by the mount table: what an older
// kernel's statx cannot tell (a bind mount from the same file system).
bool listedAsMountPoint(const std::string& path) {
    FILE* table = fopen("/proc/self/mountinfo", "re");
    if (table == nullptr) return false;
    const std::string wanted = mountPointText(path);
    bool listed = false;
    char* line = nullptr;
    size_t size = 0;
    while (!listed && getline(&line, &size, table) > 0) {
        // ID PARENT MAJOR:MINOR ROOT MOUNTPOINT ...
        std::string fields(line);
        size_t at = 0;
        for (int field = 0; field < 4 && at != std::string::npos; ++field) {
            at = fields.find(' ', at);
            if (at != std::string::npos) ++at;
        }
        if (at == std::string::npos) continue;
        listed = fields.compare(at, fields.find(' ', at) - at, wanted) == 0;
    }
    free(line);  // NOLINT(cppcoreguidelines-no-malloc): getline's buffer
    (void)fclose(table);
    return listed;
}

// A file mounted over the node (a bind mount of any other file) is written
// in its place: a node must lie on its folder's own mount.
std::string mountProblem(const std::string& file) {
    std::string folder = parentOf(file);
    MountOf node = mountOf(file);
    MountOf dir = mountOf(folder);
    bool own = node.dev != dir.dev || (node.known && dir.known && node.id != dir.id) || node.root ||
               listedAsMountPoint(file);
    if (!own) return "";
    return "it is a mount point of its own (another file mounted over " + escaped(file) +
           "): a write would reach whatever is mounted there";
}

bool onKernelFileSystem(const std::string& path) {
    struct statfs fs = {};
    // A failed statfs() counts as not a kernel file system, so that doubt leads to a refusal.
    if (statfs(path.c_str(), &fs) != 0) return false;
    for (long type : kKernelFileSystems) {
        if (static_cast<long>(fs.f_type) == type) return true;
    }
    return false;
}

// A node's link may lead to the node's own place on a device, /proc/NAME,
// or, in a tree under test that is not the kernel's, to a file of that
// tree's nodes' folder; any other file (the host name in /proc/sys, a
// password file) would take the test values.
bool linkTargetAllowed(const std::string& node, const std::string& target) {
    if (target.empty()) return false;
    if (target == std::string(kDeviceProc) + "/" + baseName(node)) return true;
    std::string folder = resolved(parentOf(node));
    return !folder.empty() && !onKernelFileSystem(folder) && inside(target, folder);
}

}  // namespace

std::string nodesFolder() {
    std::string folder = resolved("proc");
    if (!folder.empty()) return folder;
    folder = resolved(".");
    return folder.empty() ? "." : folder;
}

std::string untrustedFolders() {
    std::string folder = nodesFolder();
    uid_t entryOwner = 0;
    bool hasEntry = false;
    while (true) {
        struct stat st = {};
        // The path is already resolved, so lstat() meets the folders themselves.
        if (lstat(folder.c_str(), &st) != 0) {
            return "cannot look at " + escaped(folder) + ": " + describeErrno(errno);
        }
        std::string problem = folderProblem(folder, st, entryOwner, hasEntry);
        if (!problem.empty()) return problem;
        if (folder == "/") return "";
        // This folder is the entry whose owner matters if its parent is sticky.
        entryOwner = st.st_uid;
        hasEntry = true;
        folder = parentOf(folder);
    }
}

std::string untrustedNode(const std::string& node) {
    struct stat st = {};
    if (lstat(node.c_str(), &st) != 0) return "";  // nothing there: nothing to write through
    std::string folder = resolved(parentOf(node));
    struct stat dir = {};
    if (lstat(folder.c_str(), &dir) == 0 && (dir.st_mode & kOthersMayWrite) != 0 &&
        !trustedOwner(st.st_uid)) {
        return "it belongs to user " + std::to_string(st.st_uid) + " in " + escaped(folder) +
               ", which others may write: it could be replaced during the run";
    }
    std::string file = resolved(node);
    if (S_ISLNK(st.st_mode) && !linkTargetAllowed(node, file)) {
        char link[PATH_MAX] = {};
        ssize_t length = readlink(node.c_str(), link, sizeof(link) - 1);
        std::string named = length > 0 ? std::string(link, static_cast<size_t>(length)) : "";
        return "it is a symbolic link to " + quoted(named) + ", which is neither " + kDeviceProc +
               "/" + escaped(baseName(node)) + " nor another file in " +
               escaped(resolved(parentOf(node)));
    }
    if (!file.empty()) {
        std::string mounted = mountProblem(file);
        if (!mounted.empty()) return mounted;
    }
    // What a link leads to counts as the node itself.
    if (S_ISLNK(st.st_mode) && stat(node.c_str(), &st) != 0) return "";
    if (S_ISREG(st.st_mode) && st.st_nlink > 1 && !onKernelFileSystem(node)) {
        return "it is a file with " + std::to_string(st.st_nlink) +
               " names (hard links): a write would change it wherever else it lies";
    }
    return "";
}

}  // namespace touchscreenctl
