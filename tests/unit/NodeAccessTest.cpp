#include <errno.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <future>
#include <string>

#include "LogCapture.h"
#include "NodeAccess.h"
#include "NodeDir.h"

using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;
using ::testing::ElementsAre;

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
