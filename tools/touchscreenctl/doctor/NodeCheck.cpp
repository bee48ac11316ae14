/*
 * Gathers into one NodeReport what can be learned about a feature's node without writing to it.
 * checkNode runs its steps in a fixed order: the look by lstat and stat comes first, because it
 * sets the kind and the distrust text that decide whether the later steps may open the node. The
 * label is read by path, then the node is opened and read as this process, and last the HAL's
 * getter is asked, so that its state can be held against the text read just before.
 */
#include "NodeCheck.h"

#include <fcntl.h>
#include <selinux/selinux.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "DeviceExpectations.h"
#include "HalLog.h"
#include "TrustedPath.h"

namespace touchscreenctl {

namespace {

// The HAL's own flags, and O_NONBLOCK in case the node turns into a FIFO
// between the look and the open.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
constexpr int kReadWriteFlags = O_RDWR | O_CLOEXEC | O_NONBLOCK;
constexpr size_t kTextLimit = 4096;
// Drops the file type but keeps setuid, setgid and sticky, which the findings on the mode look for
// too.
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kMayRead = 4;
constexpr mode_t kMayWrite = 2;
constexpr mode_t kMayReadWrite = 6;

struct KindName {
    NodeKind kind;
    const char* name;
};

constexpr KindName kKindNames[] = {
        {NodeKind::kMissing, "missing"},
        {NodeKind::kUnknown, "unknown"},
        {NodeKind::kFile, "regular file"},
        {NodeKind::kDirectory, "directory"},
        {NodeKind::kFifo, "FIFO"},
        {NodeKind::kSocket, "socket"},
        {NodeKind::kCharDevice, "character device"},
        {NodeKind::kBlockDevice, "block device"},
        {NodeKind::kDanglingLink, "dangling symbolic link"},
};

NodeKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return NodeKind::kFile;
    if (S_ISDIR(mode)) return NodeKind::kDirectory;
    if (S_ISFIFO(mode)) return NodeKind::kFifo;
    if (S_ISSOCK(mode)) return NodeKind::kSocket;
    if (S_ISCHR(mode)) return NodeKind::kCharDevice;
    if (S_ISBLK(mode)) return NodeKind::kBlockDevice;
    return NodeKind::kUnknown;
}

// The permission the service's identity gets, as the kernel picks the
// owner's, the group's or the others' bits.
bool serviceMay(const NodeReport& report, mode_t wanted) {
    // Only one class counts, even when a later one would grant more: with mode 0070 a service that
    // owns the node gets 0, though its group has 7.
    mode_t bits = report.mode & 07;
    if (report.owner == kServiceUid) {
        bits = (report.mode >> 6) & 07;
    } else if (report.group == kServiceGid) {
        bits = (report.mode >> 3) & 07;
    }
    // All wanted bits must be there. For the service's group and mode 0640 the bits are 4: reading
    // passes, but 4 & 6 is 4, not 6, so read-write fails.
    return (bits & wanted) == wanted;
}

std::string absolutePath(const std::string& node) {
    char resolved[PATH_MAX];
    // realpath fails when the node is missing or its link dangles. The path is then built from the
    // working directory, where "/" counts as empty so that "proc/x" becomes "/proc/x" and not
    // "//proc/x".
    if (realpath(node.c_str(), resolved) != nullptr) return resolved;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof(cwd)) == nullptr) return node;
    return std::string(strcmp(cwd, "/") == 0 ? "" : cwd) + "/" + node;
}

std::string linkText(const std::string& path) {
    // readlink adds no terminator, so its returned length sets the size of the string; a failure
    // gives an empty one.
    char target[PATH_MAX] = {};
    ssize_t length = readlink(path.c_str(), target, sizeof(target) - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : "";
}

// lstat first, so that a link is told from what it names, then stat.
void lookAt(NodeReport* report) {
    struct stat st = {};
    if (lstat(report->node.c_str(), &st) != 0) {
        report->statErr = errno;
        report->kind = errno == ENOENT ? NodeKind::kMissing : NodeKind::kUnknown;
        return;
    }
    report->seen = true;
    report->link = S_ISLNK(st.st_mode);
    if (report->link) report->linkTarget = linkText(report->node);
    // This stat overwrites what lstat found, so the identity, owner and mode below are those of
    // the file the link names.
    if (report->link && stat(report->node.c_str(), &st) != 0) {
        report->statErr = errno;
        report->kind = errno == ENOENT ? NodeKind::kDanglingLink : NodeKind::kUnknown;
        return;
    }
    report->kind = kindOf(st.st_mode);
    report->identity = {st.st_dev, st.st_ino};
    report->distrust = untrustedNode(report->node);
    report->owner = st.st_uid;
    report->group = st.st_gid;
    report->mode = st.st_mode & kPermissionBits;
    // Needs the owner, group and mode set just above.
    setServiceAccess(report);
}

void readLabel(NodeReport* report) {
    report->selinux = is_selinux_enabled() > 0;
    if (!report->selinux || report->kind == NodeKind::kMissing) return;
    char* context = nullptr;
    // getfilecon follows links, so this is the target's label; a dangling link ends as a label
    // error.
    if (getfilecon(report->node.c_str(), &context) < 0) {
        report->labelError = describeErrno(errno);
        return;
    }
    report->label = context;
    freecon(context);
}

int tryOpen(const std::string& node, int flags) {
    int fd = open(node.c_str(), flags);
    if (fd < 0) return errno;
    close(fd);
    return 0;
}

// A node that may be another file (a link out of proc and sysfs, a hard
// link) is not opened either: its text could be anyone's.
void openAndRead(NodeReport* report) {
    if (report->kind != NodeKind::kFile || !report->distrust.empty()) return;
    report->openRead = tryOpen(report->node, kReadFlags);
    report->openReadWrite = tryOpen(report->node, kReadWriteFlags);
    // A failed read-write open does not stop the read: the text of a read-only node is still
    // wanted.
    if (report->openRead != 0) return;
    report->textRead = readNodeText(report->node, &report->text, &report->textErr);
}

void askHal(ITouchscreen& hal, NodeReport* report) {
    // The HAL opens without O_NONBLOCK: only a regular file or no file at all
    // is safe to hand it.
    if (report->kind != NodeKind::kFile && report->kind != NodeKind::kMissing) return;
    if (!report->distrust.empty()) return;
    report->halRead = true;
    // Cleared first, so that a failure left by an earlier call is not taken for this getter's.
    clearHalFailure();
    report->reading = readFeature(hal, report->feature);
    report->halFailure = lastHalFailure();
}

}  // namespace

const char* kindName(NodeKind kind) {
    for (const KindName& entry : kKindNames) {
        if (entry.kind == kind) return entry.name;
    }
    return "unknown";
}

void setServiceAccess(NodeReport* report) {
    report->serviceRead = serviceMay(*report, kMayRead);
    report->serviceWrite = serviceMay(*report, kMayWrite);
    report->serviceReadWrite = serviceMay(*report, kMayReadWrite);
}

// |err| tells something only when the result is false: after a good read it holds whatever errno
// was before.
bool readNodeText(const std::string& path, std::string* text, int* err) {
    int fd = open(path.c_str(), kReadFlags);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    std::string buf(kTextLimit, '\0');
    ssize_t count = read(fd, buf.data(), buf.size());
    *err = errno;
    close(fd);
    if (count < 0) return false;
    // An empty node counts as read, with an empty text.
    buf.resize(static_cast<size_t>(count));
    *text = buf;
    return true;
}

NodeReport checkNode(ITouchscreen& hal, Feature feature) {
    NodeReport report;
    report.feature = feature;
    report.node = nodePath(feature);
    report.path = absolutePath(report.node);
    lookAt(&report);
    readLabel(&report);
    openAndRead(&report);
    askHal(hal, &report);
    return report;
}

}  // namespace touchscreenctl
