/*
 * Drives the kernel module's /proc nodes and its sysfs parameter with raw system calls and hands
 * each outcome to Checks. The write checks compare the errno a call gave and the node's text
 * before and after it, so a refused write that still changed the value fails. The nodes are live
 * and shared, so a check that writes the zone saves its text first and puts it back at the end.
 * Malformed loads are tried while the module is out; the node checks need it loaded, and the log
 * check judges what the others left behind.
 */
#include "DriverChecks.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include "FeatureTable.h"
#include "KernelLog.h"
#include "NodeCases.h"
#include "NodeIo.h"

namespace {

const std::string kZone = "/proc/edge_grid_zone";
const std::string kParameter = "/sys/module/touchscreen_nodes/parameters/refuse";

// How many lines of |log| are exactly |line| after the kernel's prefix.
int linesEndingWith(const std::string& log, const std::string& line) {
    // Only the end of each log line is compared, so whatever timestamp the kernel puts in front
    // does not matter.
    std::istringstream in(log);
    std::string each;
    int count = 0;
    while (std::getline(in, each)) {
        // The size test has to come first: for a shorter line the subtraction would wrap and
        // compare would throw.
        if (each.size() >= line.size() &&
            each.compare(each.size() - line.size(), line.size(), line) == 0) {
            ++count;
        }
    }
    return count;
}

// One open, read to the end in pieces of |piece| bytes, giving the CPU away
// between pieces as a reader with other work does; |err| 0 or the errno.
std::string readInPieces(const std::string& path, size_t piece, int* err) {
    *err = 0;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return "";
    }
    std::string text;
    // |piece| must not exceed these 16 bytes; the callers pass 1, 7 and 16. With every read
    // filled, a 40-byte text in pieces of 7 takes five full reads, one of 5 bytes and one that
    // returns 0.
    char buffer[16];
    ssize_t got;
    while ((got = read(fd, buffer, piece)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
        sched_yield();
    }
    // Zero is the end of the text and a negative count an error, whose errno is taken before close
    // can change it. The pieces read until then are still returned.
    if (got < 0) *err = errno;
    close(fd);
    return text;
}

std::string errnoName(int err) {
    return err == 0 ? "ok" : answerName(err);
}

// One write and its required outcome. |data| is a std::string so that its length, not a zero byte,
// says how much is written; |answer| is 0 or an errno.
struct BadWrite {
    const char* what;
    const char* node;
    std::string data;
    int answer;
    bool clears;  // the text is empty afterwards, not as it was
};

const std::vector<BadWrite>& badWrites() {
    // Giving the length keeps a zero byte as data: "ab\0" with 3 is three bytes, where the plain
    // constructor would stop at two. An empty |data| is a write of size 0, which clears the zone
    // but must be refused by the other nodes.
    static const std::vector<BadWrite> writes = {
            {"4 KiB", "edge_grid_zone", std::string(4096, 'z'), EINVAL, false},
            {"1 MiB", "edge_grid_zone", std::string(1 << 20, 'z'), EINVAL, false},
            {"4 KiB of digits", "game_mode", std::string(4096, '1'), EINVAL, false},
            {"a zero byte last", "edge_grid_zone", std::string("ab\0", 3), EINVAL, false},
            {"a zero byte alone", "game_mode", std::string("\0", 1), EINVAL, false},
            {"a zero byte alone", "support_pen", std::string("\0", 1), EINVAL, false},
            {"zero bytes", "gesture_control", "", EINVAL, false},
            {"zero bytes", "game_mode", "", EINVAL, false},
            {"zero bytes", "panel_direction", "", EINVAL, false},
            {"zero bytes", "support_pen", "", EINVAL, false},
            {"zero bytes (clear)", "edge_grid_zone", "", 0, true},
    };
    return writes;
}

// write(2) of |size| bytes from |data| on a fresh descriptor: 0 or the errno
// (EIO for a short count).
int writeRaw(const std::string& path, const void* data, size_t size) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno;
    ssize_t wrote = write(fd, data, size);
    // A short count becomes EIO, e.g. when 100 of 4096 bytes are taken, so a partial write cannot
    // pass for success.
    int err = wrote < 0 ? errno : (static_cast<size_t>(wrote) == size ? 0 : EIO);
    close(fd);
    return err;
}

void badWriteChecks(Checks& checks) {
    for (const BadWrite& w : badWrites()) {
        const std::string path = "/proc/" + std::string(w.node);
        int err = 0;
        // Read anew for each row, so that a row is judged against the text it really met.
        const std::string before = readNode(path, &err);
        int got = writeRaw(path, w.data.data(), w.data.size());
        const std::string after = readNode(path, &err);
        const std::string expected = w.clears ? "" : before;
        checks.expect(got == w.answer && after == expected,
                      "a write of " + std::string(w.what) + " to " + path + " gives " +
                              errnoName(w.answer) + " and leaves " + shown(expected),
                      "it gave " + errnoName(got) + " and left " + shown(after));
        // A clearing row is meant to change the node, so the text is put back for the checks that
        // follow.
        if (w.clears) writeNode(path, before);
    }
}

void unmappedAndPositionedWrites(Checks& checks) {
    const std::string path = "/proc/game_mode";
    int err = 0;
    const std::string before = readNode(path, &err);
    // A page mapped and given back: unmapped for certain, and an address the
    // compiler cannot see through, as it does a constant one.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* gone = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Nothing between here and the write may map memory, or the kernel could hand out the same
    // address again and the write would find a valid page.
    if (gone != MAP_FAILED) munmap(gone, page);
    // If mmap itself failed, its errno is taken as the answer, and the check fails instead of
    // passing untested.
    int got = gone == MAP_FAILED ? errno : writeRaw(path, gone, 2);
    checks.expect(got == EFAULT && readNode(path, &err) == before,
                  "a write from an unmapped buffer to " + path + " gives EFAULT",
                  "it gave " + errnoName(got));
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    // When the open failed, -1 leaves open's errno in place to be reported; it is not ESPIPE, so
    // the check fails.
    ssize_t wrote = fd >= 0 ? pwrite(fd, "1\n", 2, 0) : -1;
    got = wrote < 0 ? errno : 0;
    if (fd >= 0) close(fd);
    checks.expect(wrote < 0 && got == ESPIPE && readNode(path, &err) == before,
                  "pwrite(2) to " + path + " gives ESPIPE",
                  "it gave " + (wrote < 0 ? errnoName(got) : std::to_string(wrote) + " bytes"));
}

// Every offset from 0 to two past the end, on one descriptor, backwards.
void seekedReads(Checks& checks, const std::string& path) {
    int err = 0;
    const std::string text = readNode(path, &err);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string why = fd < 0 ? std::string("open: ") + strerror(errno) : "";
    // For the text "1\n" the offsets are 4, 3, 2, 1 and 0: the first three must read nothing, 1
    // the newline and 0 the whole text. Going backwards makes each result depend on its seek, as
    // carrying on from the last position would give the wrong text.
    for (off_t off = static_cast<off_t>(text.size()) + 2; fd >= 0 && off >= 0 && why.empty();
         --off) {
        char buffer[512];
        off_t at = lseek(fd, off, SEEK_SET);
        // A single read must return the whole rest, so a node's text has to fit in these 512
        // bytes.
        ssize_t got = at == off ? read(fd, buffer, sizeof(buffer)) : -1;
        // substr throws for a start past the end, hence the cap at the size, which gives an empty
        // string.
        const std::string expected = text.substr(std::min(static_cast<size_t>(off), text.size()));
        if (at != off) {
            why = "lseek to " + std::to_string(off) + " gave " + std::to_string(at);
        } else if (got < 0 || std::string(buffer, static_cast<size_t>(got)) != expected) {
            why = "at " + std::to_string(off) + " it read " +
                  (got < 0 ? errnoName(errno) : shown(std::string(buffer, got)));
        }
    }
    // Each errno is tested right after its own lseek, before another call can replace it; the
    // chain is skipped when the open failed.
    bool refused = fd >= 0 && lseek(fd, -1, SEEK_SET) < 0 && errno == EINVAL &&
                   lseek(fd, 0, SEEK_END) < 0 && errno == EINVAL;
    if (fd >= 0) close(fd);
    checks.expect(why.empty() && refused,
                  "reads of " + path + " at every offset to " + std::to_string(text.size() + 2) +
                          " give its text from there; a negative offset and SEEK_END give EINVAL",
                  why.empty() ? "lseek(-1) or SEEK_END did not give EINVAL" : why);
}

}  // namespace

int loadModule(const std::string& module, const std::string& args) {
    int fd = open(module.c_str(), O_RDONLY | O_CLOEXEC);
    // A failed open gives -1 without the system call, so the errno returned is then open's own.
    long result = fd < 0 ? -1 : syscall(SYS_finit_module, fd, args.c_str(), 0);
    int err = result == 0 ? 0 : errno;
    if (fd >= 0) close(fd);
    return err;
}

void malformedLoadsFail(Checks& checks, const std::string& module) {
    struct Load {
        const char* args;
        const char* line;
    };
    // The unknown names are unrelated, one letter short, one letter long and empty, so matching by
    // prefix alone is caught. The last two lack the colon; in game_modeX1 a letter stands in its
    // place.
    static const Load kLoads[] = {
            {"refuse=nosuch:1", "refuse=nosuch:1: \"nosuch\" is not a node"},
            {"refuse=game_mod:1", "refuse=game_mod:1: \"game_mod\" is not a node"},
            {"refuse=game_modeX:1", "refuse=game_modeX:1: \"game_modeX\" is not a node"},
            {"refuse=:1", "refuse=:1: \"\" is not a node"},
            {"refuse=game_mode", "refuse=game_mode: not NODE:VALUE"},
            {"refuse=game_modeX1", "refuse=game_modeX1: not NODE:VALUE"},
    };
    for (const Load& load : kLoads) {
        int err = loadModule(module, load.args);
        std::string why;
        const std::string log = kernelLog(&why);
        const std::string line = std::string("touchscreen_nodes: ") + load.line;
        // The line must be there exactly once: the same line still in the log from an earlier load
        // makes the count 2 and fails the check.
        int lines = linesEndingWith(log, line);
        // A load that succeeded against expectation is undone, or the next one would fail with
        // EEXIST instead of being judged by its arguments.
        if (err == 0) syscall(SYS_delete_module, "touchscreen_nodes", O_NONBLOCK);
        checks.expect(err == EINVAL && lines == 1,
                      std::string("insmod with ") + load.args + " fails with EINVAL, logging \"" +
                              line + "\"",
                      "it gave " + errnoName(err) + ", the log has the line " +
                              std::to_string(lines) + " times" + (why.empty() ? "" : "; " + why));
    }
}

void refuseIsReadOnly(Checks& checks) {
    struct stat st;
    bool present = stat(kParameter.c_str(), &st) == 0;
    int fd = open(kParameter.c_str(), O_WRONLY | O_CLOEXEC);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) close(fd);
    // Root passes ordinary permission bits, so the mode alone proves little; the open has to be
    // refused by sysfs itself.
    checks.expect(present && (st.st_mode & 07777) == 0444 && err == EACCES,
                  kParameter + " is mode 0444 and root cannot open it to write",
                  present ? "mode " + octal(st.st_mode & 07777) + ", the open gave " + errnoName(err)
                          : std::string("missing: ") + strerror(errno));
}

void readsSeeOneValue(Checks& checks) {
    // They differ in every byte and in length: any mix of the two shows.
    const std::string first(40, 'a');
    const std::string second(56, 'b');
    constexpr int kOpens = 20000;
    const size_t pieces[] = {1, 7, 16};
    int err = 0;
    const std::string saved = readNode(kZone, &err);
    // Written before the threads start, or a reader could meet |saved| and count it as mixed.
    writeNode(kZone, first);

    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            if (writeNode(kZone, i % 2 == 0 ? first : second) == 0) ++writes;
        }
    });
    std::atomic<int> mixed{0};
    std::atomic<int> failed{0};
    std::atomic<int> seen[2] = {{0}, {0}};
    std::string example;
    std::vector<std::thread> readers;
    for (size_t k = 0; k < 3; ++k) {
        readers.emplace_back([&, k] {
            // The three readers share the opens by taking every third number: 0, 3, 6... then 1,
            // 4, 7... then 2, 5, 8..., which makes 6667, 6667 and 6666.
            for (int i = static_cast<int>(k); i < kOpens; i += 3) {
                int readErr = 0;
                std::string text = readInPieces(kZone, pieces[k], &readErr);
                if (readErr != 0) {
                    ++failed;
                } else if (text == first || text == second) {
                    ++seen[text == first ? 0 : 1];
                } else if (mixed++ == 0) {
                    // Only the thread that raised |mixed| from 0 gets here, so the plain string
                    // has one writer, and it is read after the joins.
                    example = text;
                }
            }
        });
    }
    // The readers are joined first, so that writing goes on for as long as they read. The writer
    // must be joined before the restore, or a late write would replace |saved|.
    for (std::thread& reader : readers) reader.join();
    stop = true;
    writer.join();
    writeNode(kZone, saved);
    // Both texts must have been seen: had the writer not switched them during the reads, whole
    // texts would prove nothing.
    checks.expect(mixed == 0 && failed == 0 && seen[0] > 0 && seen[1] > 0,
                  std::to_string(kOpens) + " opens of " + kZone +
                          " read in pieces of 1, 7 and 16 bytes while a writer switches it "
                          "between two texts: each sees one text whole",
                  std::to_string(mixed) + " mixed (e.g. " + shown(example) + "), " +
                          std::to_string(failed) + " failed, " + std::to_string(seen[0]) + " and " +
                          std::to_string(seen[1]) + " whole, " + std::to_string(writes) + " writes");
}

void badInputIsRefused(Checks& checks) {
    // A zone of its own, so that the offsets cover a text of some length.
    int err = 0;
    const std::string saved = readNode(kZone, &err);
    writeNode(kZone, "0,0,100,2400,0,0,2400,100\n");
    badWriteChecks(checks);
    unmappedAndPositionedWrites(checks);
    // The table holds node paths without the leading slash, so it is added here.
    for (const auto& row : ::vendor::orvane::hardware::touchscreen::features::kFeatureRows) {
        seekedReads(checks, "/" + std::string(row.node));
    }
    writeNode(kZone, saved);
}

void kernelLogIsClean(Checks& checks) {
    std::string why;
    const std::string log = kernelLog(&why);
    std::vector<std::string> faults = kernelFaults(log);
    if (!faults.empty()) why = faults.front() + " (" + std::to_string(faults.size()) + " lines)";
    // An empty log fails as well, with the reason from kernelLog, so a log that could not be read
    // does not pass.
    checks.expect(!log.empty() && faults.empty(),
                  "the kernel's log holds no WARNING:, BUG: or Oops line", why);
}
