/*
 * Saves a node's text, writes it back, and judges from the collected facts whether the node is as
 * it was. storeOf sorts a path by its file system: writeBack truncates only plain files, and
 * judgeRestore takes equal bytes as full proof only there. saveTextOf and writeBack compare device
 * and inode on the open descriptor, so another file put at the path is neither read nor written.
 */
#include "NodeRestore.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

#include "Escape.h"
#include "HalLog.h"

namespace touchscreenctl {

namespace {

// O_NONBLOCK in case the node turns into a FIFO between doctor's look and
// the open.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
constexpr int kRewriteFlags = O_RDWR | O_CLOEXEC | O_NONBLOCK;

// File systems whose regular files are a driver's nodes.
constexpr long kDriverFileSystems[] = {PROC_SUPER_MAGIC, SYSFS_MAGIC, FUSE_SUPER_MAGIC};

struct WayName {
    RestoreWay way;
    const char* name;  // for JSON
    const char* how;   // for the table, after "yes, "
};

constexpr WayName kWayNames[] = {
        {RestoreWay::kNoWrite, "unchanged", "no write took"},
        {RestoreWay::kFileBytes, "file", "as a file: exact bytes"},
        {RestoreWay::kText, "text", "by rewriting its text"},
        {RestoreWay::kSetter, "setter", "by setting its saved state through the HAL"},
        {RestoreWay::kLastValue, "value", "its last value set is its saved state"},
};

// A way not in the table gets the first entry, so the reference is valid for any value.
const WayName& wayName(RestoreWay way) {
    for (const WayName& entry : kWayNames) {
        if (entry.way == way) return entry;
    }
    return kWayNames[0];
}

std::string lastWriteText(const RestoreFacts& facts) {
    return facts.lastWrite.empty() ? "" : "; the last write it took was " + facts.lastWrite;
}

}  // namespace

NodeStore storeOf(const std::string& path) {
    struct statfs fs = {};
    // Unknown is taken for a driver's node, which is never truncated.
    if (statfs(path.c_str(), &fs) != 0) return NodeStore::kDriverNode;
    for (long type : kDriverFileSystems) {
        if (static_cast<long>(fs.f_type) == type) return NodeStore::kDriverNode;
    }
    return NodeStore::kPlainFile;
}

namespace {

// Reads |limit| bytes and one more from |fd|, then closes it.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a descriptor and a count
SavedText readFrom(int fd, size_t limit) {
    SavedText saved;
    // The extra byte tells a full text from a cut one: with limit 4, a 4-byte file reads 4 and is
    // whole, while a 6-byte file reads 5, is marked too long and keeps 4.
    std::string buf(limit + 1, '\0');
    ssize_t count = read(fd, buf.data(), buf.size());
    // Taken before close, which may change errno, and reset below once the read is known to have
    // worked.
    saved.err = errno;
    close(fd);
    if (count < 0) return saved;
    saved.read = true;
    saved.err = 0;
    saved.tooLong = static_cast<size_t>(count) > limit;
    buf.resize(saved.tooLong ? limit : static_cast<size_t>(count));
    saved.text = buf;
    return saved;
}

// Asks the descriptor, not the path, so the answer holds for the file that is then read or
// written, even if the path is swapped meanwhile.
bool isFile(int fd, const NodeIdentity& identity) {
    struct stat st = {};
    return fstat(fd, &st) == 0 && NodeIdentity{st.st_dev, st.st_ino} == identity;
}

}  // namespace

SavedText saveText(const std::string& path, size_t limit) {
    int fd = open(path.c_str(), kReadFlags);
    if (fd < 0) {
        SavedText saved;
        saved.err = errno;
        return saved;
    }
    return readFrom(fd, limit);
}

SavedText saveTextOf(const std::string& path, const NodeIdentity& identity, size_t limit) {
    int fd = open(path.c_str(), kReadFlags);
    if (fd < 0) {
        SavedText saved;
        saved.err = errno;
        return saved;
    }
    if (!isFile(fd, identity)) {
        close(fd);
        SavedText saved;
        // Set apart from a failed open: the path did open, but as another file, and nothing was
        // read from it.
        saved.replaced = true;
        return saved;
    }
    return readFrom(fd, limit);
}

bool identityOf(const std::string& path, NodeIdentity* identity) {
    struct stat st = {};
    if (stat(path.c_str(), &st) != 0) return false;
    *identity = {st.st_dev, st.st_ino};
    return true;
}

bool writeBack(const std::string& path, const NodeIdentity& identity, NodeStore store,
               const std::string& text) {
    int fd = open(path.c_str(), kRewriteFlags);
    if (fd < 0) return false;
    bool same = isFile(fd, identity);
    // Also a write of nothing, as the HAL's setter makes for an empty zone.
    ssize_t count = same ? write(fd, text.data(), text.size()) : -1;
    // A short write fails, and so does the -1 of a file that is not the same. An empty text passes
    // when write returns 0.
    bool whole = count == static_cast<ssize_t>(text.size());
    if (whole && store == NodeStore::kPlainFile) {
        // Cuts what a longer text left behind: "1" written over "off" leaves "1ff" until the file
        // is cut to 1 byte. Done only after a whole write, so a failed one does not also lose the
        // tail.
        whole = ftruncate(fd, static_cast<off_t>(text.size())) == 0;
    }
    close(fd);
    return whole;
}

// The order of the checks matters: each later one relies on the text having been read and being
// equal to the saved one.
RestoreVerdict judgeRestore(const RestoreFacts& facts) {
    if (!facts.nowRead) {
        return {Restored::kUnverified, "it cannot be read any more" + lastWriteText(facts)};
    }
    if (facts.now != facts.saved) {
        return {Restored::kChanged, "it read " + quoted(facts.saved) + " before and reads " +
                                            quoted(facts.now) + " now"};
    }
    if (facts.store == NodeStore::kPlainFile) {
        return {Restored::kProven, wayName(RestoreWay::kFileBytes).how};
    }
    // Comes before the doubts below, which concern writes: where none took, equal text is enough.
    if (facts.way == RestoreWay::kNoWrite) return {Restored::kProven, wayName(facts.way).how};
    if (!facts.readBacksMatched) {
        return {Restored::kUnverified,
                "its text does not follow writes, so it cannot show that the node is back" +
                        lastWriteText(facts)};
    }
    // Equal text proves a state only if one value gives it. If two values both read back as the
    // saved text, the count is 2 and either could be set now.
    if (facts.savedTextSeen > 1) {
        return {Restored::kUnverified,
                "its text reads the same after more than one value, so it cannot show which "
                "state is back" +
                        lastWriteText(facts)};
    }
    if (!facts.halAgrees) {
        return {Restored::kUnverified,
                "its text is back but the HAL's getter gives another state than before" +
                        lastWriteText(facts)};
    }
    // Names the value when it is known; otherwise the table's general wording is used.
    if (facts.way == RestoreWay::kLastValue && !facts.lastWrite.empty()) {
        return {Restored::kProven,
                "its last value set, " + facts.lastWrite + ", is its saved state"};
    }
    return {Restored::kProven, wayName(facts.way).how};
}

const char* restoreWayName(RestoreWay way) {
    return wayName(way).name;
}

}  // namespace touchscreenctl
