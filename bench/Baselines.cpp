/*
 * Supplies the operations that the library's own are measured against: bare open, write or read,
 * and close calls, the same with a log line, and the same work through libbase and iostreams. Each
 * function takes a node path and does one whole operation on it, keeping no state between calls.
 * baselineOperations() lists them by family and variant, and the comparisons and the system-call
 * driver pick them from there.
 */
#include <android-base/file.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <log/log.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Operations.h"

namespace {

constexpr char kWriteText[] = "1\n";
constexpr char kWriteLine[] = "write_int success to write %s, value %d\n";
constexpr char kReadLine[] = "success to read %s, value %s\n";
// The library's own read line, which prints the bytes read.
constexpr char kCountedReadLine[] = "success to read %s, value %.*s\n";

void floorWrite(const char* node) {
    int fd = open(node, O_RDWR | O_CLOEXEC);
    // sizeof counts the terminating zero, so 3 - 1 = 2 bytes go out. Without O_TRUNC they simply
    // overwrite the resting "1\n" with the same text.
    benchmark::DoNotOptimize(write(fd, kWriteText, sizeof(kWriteText) - 1));
    close(fd);
}

void floorWriteLogged(const char* node) {
    floorWrite(node);
    __android_log_print(ANDROID_LOG_INFO, nullptr, kWriteLine, node, kValue);
}

// The text stays in |buf|, zero-terminated.
ssize_t floorReadInto(const char* node, char* buf, size_t limit) {
    int fd = open(node, O_RDONLY | O_CLOEXEC);
    ssize_t count = read(fd, buf, limit);
    close(fd);
    return count;
}

void floorRead(const char* node) {
    // Zeroed and one byte larger than the limit, so even a full read of 20 bytes leaves a zero at
    // buf[20].
    char buf[kTextLimit + 1] = {};
    benchmark::DoNotOptimize(floorReadInto(node, buf, kTextLimit));
    benchmark::DoNotOptimize(buf);
}

void floorReadLogged(const char* node) {
    char buf[kTextLimit + 1] = {};
    ssize_t count = floorReadInto(node, buf, kTextLimit);
    // The precision bounds the text by the count read. After a failed read the count is -1, which
    // printf treats as no precision, and the zeroed buffer then prints as an empty string.
    __android_log_print(ANDROID_LOG_INFO, nullptr, kCountedReadLine, node, static_cast<int>(count),
                        buf);
}

void libbaseWriteInt(const char* node) {
    if (android::base::WriteStringToFile(std::to_string(kValue) + "\n", node)) {
        __android_log_print(ANDROID_LOG_INFO, nullptr, kWriteLine, node, kValue);
    }
}

void libbaseReadInt(const char* node) {
    std::string text;
    if (!android::base::ReadFileToString(node, &text)) return;
    __android_log_print(ANDROID_LOG_INFO, nullptr, kReadLine, node, text.c_str());
    // atoi stops at the newline, so "1\n" gives 1.
    benchmark::DoNotOptimize(atoi(text.c_str()));
}

void libbaseReadChar(const char* node) {
    char buf[kTextLimit + 1] = {};
    std::string text;
    if (!android::base::ReadFileToString(node, &text)) return;
    // ReadFileToString fetches the whole file, so the limit is applied only here. Copying at most
    // 20 bytes keeps the last zero of |buf|.
    memcpy(buf, text.data(), std::min(text.size(), static_cast<size_t>(kTextLimit)));
    __android_log_print(ANDROID_LOG_INFO, nullptr, kReadLine, node, buf);
}

void streamWriteInt(const char* node) {
    std::ofstream out(node);
    out << kValue << '\n';
    // The stream buffers its output, so a failed write may show only when close() flushes it.
    // Testing |out| before this would miss that.
    out.close();
    if (out) __android_log_print(ANDROID_LOG_INFO, nullptr, kWriteLine, node, kValue);
}

void streamReadInt(const char* node) {
    std::ifstream in(node);
    int value = 0;
    // Fails on an unopened, empty or non-numeric file, and then nothing is logged.
    if (!(in >> value)) return;
    __android_log_print(ANDROID_LOG_INFO, nullptr, "success to read %s, value %d\n", node, value);
}

void streamReadChar(const char* node) {
    char buf[kTextLimit + 1] = {};
    std::ifstream in(node, std::ios::binary);
    // A node shorter than 20 bytes, such as "1\n", sets both the fail and the end-of-file state,
    // which is an ordinary short read. A failed open sets no end-of-file and returns here.
    if (!in.read(buf, kTextLimit) && !in.eof()) return;
    __android_log_print(ANDROID_LOG_INFO, nullptr, kReadLine, node, buf);
}

constexpr bool kTakesNode = true;

}  // namespace

const std::vector<Operation>& baselineOperations() {
    // floorRead and floorReadLogged serve both read families, as neither converts the text to a
    // number.
    static const std::vector<Operation> operations = {
            {kWriteInt, kFloor, kTakesNode, floorWrite},
            {kWriteInt, kFloorLogged, kTakesNode, floorWriteLogged},
            {kWriteInt, kLibbase, kTakesNode, libbaseWriteInt},
            {kWriteInt, kIostream, kTakesNode, streamWriteInt},
            {kReadInt, kFloor, kTakesNode, floorRead},
            {kReadInt, kFloorLogged, kTakesNode, floorReadLogged},
            {kReadInt, kLibbase, kTakesNode, libbaseReadInt},
            {kReadInt, kIostream, kTakesNode, streamReadInt},
            {kReadChar, kFloor, kTakesNode, floorRead},
            {kReadChar, kFloorLogged, kTakesNode, floorReadLogged},
            {kReadChar, kLibbase, kTakesNode, libbaseReadChar},
            {kReadChar, kIostream, kTakesNode, streamReadChar},
    };
    return operations;
}
