#include "NodeAccess.h"

#include <fcntl.h>
#include <log/log.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

namespace {

constexpr size_t kIntTextSize = kReadIntLimit;

constexpr NodeWriteLines kWriteIntLines = {
        "write_int failed to open %s, errno = %d\n",
        "write_int failed to write %s, errno = %d\n",
};

// O_CLOEXEC keeps our descriptor out of any child the host forks meanwhile;
// there is never an O_CREAT: a missing node is an error, not a new file.
constexpr int kWriteFlags = O_RDWR | O_CLOEXEC;
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC;

int32_t readNode(const char* path, char* buf, size_t limit) {
    if (path == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, nullptr, "node read rejected a null path\n");
        return -EINVAL;
    }
    bool openFailed = false;
    int32_t count = readNodeSilently(path, buf, limit, &openFailed);
    if (count < 0) {
        __android_log_print(
                ANDROID_LOG_ERROR, nullptr,
                openFailed ? "failed to open %s, errno = %d\n" : "failed to read %s, errno = %d\n",
                path, -count);
        return count;
    }
    // Only the bytes read: a caller's buffer need not hold a zero beyond them.
    __android_log_print(ANDROID_LOG_INFO, nullptr, "success to read %s, value %.*s\n", path,
                        static_cast<int>(count), buf);
    return 0;
}

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

int32_t readNodeSilently(const char* path, char* buf, size_t limit, bool* openFailed) {
    *openFailed = false;
    if (path == nullptr) return -EINVAL;
    int fd = open(path, kReadFlags);
    if (fd < 0) {
        *openFailed = true;
        return -errno;
    }
    ssize_t count = read(fd, buf, limit);
    // Taken before close, which may fail too and must not replace the cause.
    int err = errno;
    close(fd);
    return count < 0 ? -err : static_cast<int32_t>(count);
}

// atoi's rule without its undefined behaviour on overflow.
int32_t parseNodeInt(const char* text) {
    while (isSpace(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > static_cast<int64_t>(INT32_MAX) + 1) break;
    }
    int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t writeNode(const char* path, const char* data, size_t length, const NodeWriteLines& lines,
                  const char* notice) {
    if (path == nullptr || data == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, nullptr,
                            "node write rejected a null path or null data\n");
        return -EINVAL;
    }
    int fd = open(path, kWriteFlags);
    if (fd < 0) {
        int err = errno;
        __android_log_print(ANDROID_LOG_ERROR, nullptr, lines.openFailed, path, err);
        return -err;
    }
    if (notice != nullptr) {
        // A notice is a fixed text of ours and the whole message.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
        __android_log_print(ANDROID_LOG_ERROR, nullptr, notice);
#pragma GCC diagnostic pop
    }
    ssize_t count = write(fd, data, length);
    int err = errno;
    close(fd);
    // A node that took only a prefix holds neither the old setting nor the new
    // one, so that is a failure too; the write set no errno for it.
    if (count == -1 || static_cast<size_t>(count) < length) {
        if (count != -1) err = EIO;
        __android_log_print(ANDROID_LOG_ERROR, nullptr, lines.writeFailed, path, err);
        return -err;
    }
    return 0;
}

Return<int32_t> writeInt(const char* path, int32_t value) {
    char buf[kIntTextSize] = {};
    int length = snprintf(buf, sizeof(buf), "%d\n", value);
    int32_t result = writeNode(path, buf, static_cast<size_t>(length), kWriteIntLines);
    if (result == 0) {
        __android_log_print(ANDROID_LOG_INFO, nullptr, "write_int success to write %s, value %d\n",
                            path, value);
    }
    return result;
}

Return<int32_t> readInt(const char* path) {
    // One zero byte beyond the 20 read keeps the text terminated.
    char buf[kIntTextSize + 1] = {};
    int32_t result = readNode(path, buf, kIntTextSize);
    if (result < 0) return result;
    return parseNodeInt(buf);
}

Return<int32_t> readChar(const char* path, char* buf, int32_t limit) {
    if (buf == nullptr || limit < 0) {
        __android_log_print(ANDROID_LOG_ERROR, nullptr,
                            "read_char rejected a null buffer or negative limit for %s\n",
                            path != nullptr ? path : "a null path");
        return -EINVAL;
    }
    memset(buf, 0, static_cast<size_t>(limit));
    return readNode(path, buf, static_cast<size_t>(limit));
}

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
