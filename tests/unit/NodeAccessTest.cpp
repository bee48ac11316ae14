#include <errno.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <future>
#include <string>

#include "LogCapture.h"
#include "NodeAccess.h"
#include "NodeDir.h"

using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;
using ::testing::ElementsAre;

namespace {

// Set by a test: closing a descriptor on this path fails with EIO, after the
// descriptor has been closed all the same.
const char* gFailCloseOn = nullptr;
int gFailedCloses = 0;

bool namesFailingPath(int fd) {
    if (gFailCloseOn == nullptr) return false;
    char link[64];
    char target[4096] = {};
    snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    return readlink(link, target, sizeof(target) - 1) > 0 && strcmp(target, gFailCloseOn) == 0;
}

}  // namespace

// Interposes the C library's close for the whole test process, the way the
// log is captured, so that the library's own close calls can be made to fail.
extern "C" int close(int fd) {
    bool fail = namesFailingPath(fd);
    int result = static_cast<int>(syscall(SYS_close, fd));
    if (result != 0 || !fail) return result;
    ++gFailedCloses;
    errno = EIO;
    return -1;
}

namespace {

class NodeAccessTest : public NodeDirTest {};

TEST_F(NodeAccessTest, WriteIntWritesDecimalAndNewlineOnly) {
    struct Case {
        int32_t value;
        const char* text;
    };
    const Case cases[] = {{0, "0\n"},
                          {7, "7\n"},
                          {-5, "-5\n"},
                          {INT32_MIN, "-2147483648\n"},
                          {INT32_MAX, "2147483647\n"}};
    for (const Case& c : cases) {
        std::string path = writeNode("n", "previous content that is longer");
        // A node, unlike a plain file, replaces its value; truncate to compare bytes.
        ASSERT_EQ(truncate(path.c_str(), 0), 0);
        EXPECT_EQ(writeInt(path.c_str(), c.value), 0);
        EXPECT_EQ(readNode("n"), c.text);
        EXPECT_THAT(logcapture::take(),
                    ElementsAre(info("write_int success to write " + path + ", value " +
                                     std::to_string(c.value) + "\n")));
    }
}

// A node takes each write as its whole new value; the helper must leave that
// to the node: no truncation, no creation, no appending.
TEST_F(NodeAccessTest, WriteIntOverwritesInPlaceWithoutTruncating) {
    writeNode("n", "123456\n");
    EXPECT_EQ(writeInt(node("n").c_str(), 7), 0);
    EXPECT_EQ(readNode("n"), "7\n3456\n");
    EXPECT_EQ(writeInt(node("n").c_str(), -40), 0);
    EXPECT_EQ(readNode("n"), "-40\n56\n");
}

TEST_F(NodeAccessTest, ReadIntParsesLeadingNumberOfFirst20Bytes) {
    struct Case {
        const char* content;
        int32_t value;
    };
    const Case cases[] = {
            {"7\n", 7},
            {"  12abc", 12},
            {"abc", 0},
            {"", 0},
            {"-", 0},
            {"-4", -4},
            {"+3", 3},
            {"\t\n 5", 5},
            {"\r7", 7},
            {"\v\f8", 8},
            // White space, then the sign, then the digits: nothing between.
            {" -1", -1},
            {"\t+6", 6},
            {"+ 1", 0},
            {"- 1", 0},
            {"+-1", 0},
            {"1,1", 1},
            {"0,0", 0},
            {"0000000000000000000123", 1},  // only the first 20 bytes count
            {"2147483647", INT32_MAX},
            {"-2147483648", INT32_MIN},
            {"4294967297", INT32_MAX},  // saturates, never wraps to 1
            {"-4294967297", INT32_MIN},
            {"99999999999999999999", INT32_MAX},
    };
    for (const Case& c : cases) {
        std::string path = writeNode("n", c.content);
        EXPECT_EQ(readInt(path.c_str()), c.value) << '"' << c.content << '"';
        std::string asRead = std::string(c.content).substr(0, 20);
        EXPECT_THAT(logcapture::take(),
                    ElementsAre(info("success to read " + path + ", value " + asRead + "\n")));
    }
}

// Leaves digits in the stack below the caller's frame, where the locals of
// the calls that follow will lie.
__attribute__((noinline)) void paintStackWithDigits() {
    volatile char digits[4096];
    for (size_t i = 0; i < sizeof(digits); ++i) digits[i] = '9';
}

// readInt one frame deeper than paintStackWithDigits ran, so that all of
// readInt's frame lies among the painted digits: a parse that runs past the
// end of its buffer then meets them and changes the value, which shows
// without ASan too.
__attribute__((noinline)) int32_t readIntOverDigits(const char* path) {
    volatile char spacer[64] = {};
    int32_t value = readInt(path);
    (void)spacer[0];  // read after the call, so this frame stays until readInt returns
    return value;
}

// The 20th byte counts and a 21st, which would change the value, does not.
TEST_F(NodeAccessTest, ReadIntReadsAll20BytesAndNothingBeyond) {
    struct Case {
        const char* content;
        int32_t value;
    };
    const Case cases[] = {
            {"00000000000000000001", 1},
            {"000000000000000000012", 1},
            {"00000000000214748364", 214748364},
            {"000000000002147483648", 214748364},  // not saturated to INT32_MAX
            {"-0000000000000000004", -4},
            {"-00000000000000000045", -4},
            {"99999999999999999999", INT32_MAX},
    };
    // The first call binds readInt, and the dynamic linker's work on the
    // stack would overwrite the digits.
    (void)readInt(writeNode("n", "").c_str());
    logcapture::take();
    for (const Case& c : cases) {
        std::string path = writeNode("n", c.content);
        paintStackWithDigits();
        EXPECT_EQ(readIntOverDigits(path.c_str()), c.value) << '"' << c.content << '"';
        const std::string first20(c.content, 20);
        EXPECT_THAT(logcapture::take(),
                    ElementsAre(info("success to read " + path + ", value " + first20 + "\n")));
    }
}

TEST_F(NodeAccessTest, ReadCharReadsUpToLimitUnchanged) {
    std::string content(30, 'x');
    content[10] = '\n';
    std::string path = writeNode("n", content);
    char buf[21];
    memset(buf, 'z', sizeof(buf));
    buf[20] = '\0';
    EXPECT_EQ(readChar(path.c_str(), buf, 20), 0);
    EXPECT_EQ(std::string(buf), content.substr(0, 20));
    EXPECT_THAT(logcapture::take(), ElementsAre(info("success to read " + path + ", value " +
                                                     content.substr(0, 20) + "\n")));

    writeNode("n", "");
    memset(buf, 'z', 20);
    EXPECT_EQ(readChar(path.c_str(), buf, 20), 0);
    EXPECT_STREQ(buf, "");
}

TEST_F(NodeAccessTest, ReadCharWithLimitZeroIsAnEmptyRead) {
    std::string path = writeNode("n", "enable\n");
    char buf[1] = {};
    EXPECT_EQ(readChar(path.c_str(), buf, 0), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_THAT(logcapture::take(), ElementsAre(info("success to read " + path + ", value \n")));
}

// The log line shows the bytes read, never what lies beyond them: a caller may
// pass a buffer of exactly |limit| bytes, with no zero after them.
TEST_F(NodeAccessTest, ReadCharLogsOnlyTheBytesRead) {
    std::string path = writeNode("n", "0,40,40,2360");
    char buf[8];
    memset(buf, 'z', sizeof(buf));
    EXPECT_EQ(readChar(path.c_str(), buf, 4), 0);
    EXPECT_EQ(std::string(buf, 8), "0,40zzzz");
    EXPECT_THAT(logcapture::take(), ElementsAre(info("success to read " + path + ", value 0,40\n")));
}

TEST_F(NodeAccessTest, ReadCharRejectsBadArgumentsWithoutTouchingAnything) {
    std::string path = writeNode("n", "enable\n");
    char buf[4] = {'a', 'b', 'c', '\0'};
    EXPECT_EQ(readChar(path.c_str(), nullptr, 20), -EINVAL);
    EXPECT_EQ(readChar(path.c_str(), buf, -1), -EINVAL);
    EXPECT_STREQ(buf, "abc");
    std::vector<LogLine> lines = logcapture::take();
    ASSERT_EQ(lines.size(), 2u);
    for (const LogLine& line : lines) EXPECT_EQ(line.priority, ANDROID_LOG_ERROR);
}

TEST_F(NodeAccessTest, MissingNodeFailsAtOpenWithEnoent) {
    std::string path = node("absent");
    EXPECT_EQ(writeInt(path.c_str(), 1), -ENOENT);
    EXPECT_EQ(readInt(path.c_str()), -ENOENT);
    char buf[21];
    memset(buf, 'z', sizeof(buf));
    EXPECT_EQ(readChar(path.c_str(), buf, 20), -ENOENT);
    EXPECT_EQ(std::string(buf, 20), std::string(20, '\0'));  // cleared even so
    EXPECT_THAT(logcapture::take(),
                ElementsAre(error("write_int failed to open " + path + ", errno = 2\n"),
                            error("failed to open " + path + ", errno = 2\n"),
                            error("failed to open " + path + ", errno = 2\n")));
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "a missing node must never be created";
}

TEST_F(NodeAccessTest, DirectoryFailsAtOpenForWriteAndAtReadForRead) {
    std::string path = node("dir");
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    char buf[21] = {};
    EXPECT_EQ(writeInt(path.c_str(), 1), -EISDIR);
    EXPECT_EQ(readInt(path.c_str()), -EISDIR);
    EXPECT_EQ(readChar(path.c_str(), buf, 20), -EISDIR);
    EXPECT_THAT(logcapture::take(),
                ElementsAre(error("write_int failed to open " + path + ", errno = 21\n"),
                            error("failed to read " + path + ", errno = 21\n"),
                            error("failed to read " + path + ", errno = 21\n")));
}

// The transfer's errno is the cause; a close that fails after it must not
// replace it.
TEST_F(NodeAccessTest, FailedTransferReportsItsOwnErrnoWhenCloseFailsToo) {
    std::string dir = node("dir");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    char buf[21] = {};
    gFailCloseOn = "/dev/full";
    EXPECT_EQ(writeInt("/dev/full", 3), -ENOSPC);
    gFailCloseOn = dir.c_str();
    EXPECT_EQ(readInt(dir.c_str()), -EISDIR);
    EXPECT_EQ(readChar(dir.c_str(), buf, 20), -EISDIR);
    gFailCloseOn = nullptr;
    EXPECT_EQ(gFailedCloses, 3) << "the helpers' close calls were not the ones failed";
    EXPECT_THAT(logcapture::take(),
                ElementsAre(error("write_int failed to write /dev/full, errno = 28\n"),
                            error("failed to read " + dir + ", errno = 21\n"),
                            error("failed to read " + dir + ", errno = 21\n")));
}

TEST_F(NodeAccessTest, FullDeviceFailsAtWriteWithEnospc) {
    EXPECT_EQ(writeInt("/dev/full", 3), -ENOSPC);
    EXPECT_THAT(logcapture::take(),
                ElementsAre(error("write_int failed to write /dev/full, errno = 28\n")));
}

// Read-only to anyone but root; CI runs as root, so the check runs in a child
// that has given root up.
TEST_F(NodeAccessTest, ReadOnlyNodeFailsAtOpenForWriteWithEacces) {
    std::string path = writeNode("ro", "1\n");
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        logcapture::clear();
        bool ok = writeInt(path.c_str(), 2) == -EACCES && readInt(path.c_str()) == 1;
        std::vector<LogLine> lines = logcapture::take();
        ok = ok && lines.size() == 2 &&
             lines[0] == error("write_int failed to open " + path + ", errno = 13\n") &&
             lines[1] == info("success to read " + path + ", value 1\n\n");
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readNode("ro"), "1\n");
}

// The open flags of the descriptor, other than |except|, that this process
// holds on |path|, once one appears; -1 if none does.
long flagsOfDescriptorOn(const std::string& path, int except) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
        for (int fd = 0; fd < 1024; ++fd) {
            if (fd == except) continue;
            char link[64];
            char target[4096] = {};
            snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
            if (readlink(link, target, sizeof(target) - 1) <= 0 || path != target) continue;
            snprintf(link, sizeof(link), "/proc/self/fdinfo/%d", fd);
            std::ifstream info(link);
            std::string key;
            while (info >> key) {
                if (key == "flags:") {
                    std::string octal;
                    info >> octal;
                    return std::stol(octal, nullptr, 8);
                }
            }
        }
        usleep(1000);
    }
    return -1;
}

// A FIFO holds the helper inside its one transfer, so the flags of its own
// descriptor can be seen: O_CLOEXEC keeps it out of any child the host forks.
TEST_F(NodeAccessTest, DescriptorsAreCloseOnExec) {
    std::string path = node("fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);

    std::future<int32_t> reader =
            std::async(std::launch::async, [&] { return int32_t(readInt(path.c_str())); });
    int writer = open(path.c_str(), O_WRONLY | O_CLOEXEC);  // lets the reader's open finish
    ASSERT_GE(writer, 0);
    long flags = flagsOfDescriptorOn(path, writer);
    ASSERT_NE(write(writer, "5\n", 2), -1);
    close(writer);
    EXPECT_EQ(reader.get(), 5);
    ASSERT_NE(flags, -1);
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    EXPECT_NE(flags & O_CLOEXEC, 0);

    // A full pipe holds writeInt inside its write.
    int holder = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    std::string chunk(4096, 'x');
    while (write(holder, chunk.data(), chunk.size()) > 0) {
    }
    std::future<int32_t> writerCall =
            std::async(std::launch::async, [&] { return int32_t(writeInt(path.c_str(), 9)); });
    flags = flagsOfDescriptorOn(path, holder);
    char drain[4096];
    while (writerCall.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        if (read(holder, drain, sizeof(drain)) < 0) usleep(1000);
    }
    close(holder);
    EXPECT_EQ(writerCall.get(), 0);
    ASSERT_NE(flags, -1);
    EXPECT_EQ(flags & O_ACCMODE, O_RDWR);
    EXPECT_NE(flags & O_CLOEXEC, 0);
}

}  // namespace
