#include <android-base/file.h>
#include <fcntl.h>
#include <log/log.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "NodePaths.h"
#include "Operations.h"

using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;

namespace {

constexpr char kWriteText[] = "1\n";
constexpr char kWriteLine[] = "write_int success to write %s, value %d\n";
constexpr char kReadLine[] = "success to read %s, value %s\n";

// One path for every family: all five variables name the same node.
const char* node() {
    return GESTURE_PATH;
}

void floorWrite() {
    int fd = open(node(), O_RDWR | O_CLOEXEC);
    benchmark::DoNotOptimize(write(fd, kWriteText, sizeof(kWriteText) - 1));
    close(fd);
}

void floorWriteLogged() {
    floorWrite();
    __android_log_print(ANDROID_LOG_INFO, nullptr, kWriteLine, node(), kValue);
}

// The text stays in |buf|, zero-terminated, for the log line.
void floorReadInto(char* buf, size_t limit) {
    int fd = open(node(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(read(fd, buf, limit));
    close(fd);
}

void floorRead() {
    char buf[kTextLimit + 1] = {};
    floorReadInto(buf, kTextLimit);
    benchmark::DoNotOptimize(buf);
}

void floorReadLogged() {
    char buf[kTextLimit + 1] = {};
    floorReadInto(buf, kTextLimit);
    __android_log_print(ANDROID_LOG_INFO, nullptr, kReadLine, node(), buf);
}

void libbaseWriteInt() {
    if (android::base::WriteStringToFile(std::to_string(kValue) + "\n", node())) {
        __android_log_print(ANDROID_LOG_INFO, nullptr, kWriteLine, node(), kValue);
    }
}

void libbaseReadInt() {
    std::string text;
    if (!android::base::ReadFileToString(node(), &text)) return;
    __android_log_print(ANDROID_LOG_INFO, nullptr, kReadLine, node(), text.c_str());
    benchmark::DoNotOptimize(atoi(text.c_str()));
}

void libbaseReadChar() {
    char buf[kTextLimit + 1] = {};
    std::string text;
    if (!android::base::ReadFileToString(node(), &text)) return;
    memcpy(buf, text.data(), std::min(text.size(), static_cast<size_t>(kTextLimit)));
    __android_log_print(ANDROID_LOG_INFO, nullptr, kReadLine, node(), buf);
}

void streamWriteInt() {
    std::ofstream out(node());
    out << kValue << '\n';
    out.close();
    if (out) __android_log_print(ANDROID_LOG_INFO, nullptr, kWriteLine, node(), kValue);
}

void streamReadInt() {
    std::ifstream in(node());
    int value = 0;
    if (!(in >> value)) return;
    __android_log_print(ANDROID_LOG_INFO, nullptr, "success to read %s, value %d\n", node(), value);
}

void streamReadChar() {
    char buf[kTextLimit + 1] = {};
    std::ifstream in(node(), std::ios::binary);
    if (!in.read(buf, kTextLimit) && !in.eof()) return;
    __android_log_print(ANDROID_LOG_INFO, nullptr, kReadLine, node(), buf);
}

constexpr bool kThreaded = true;

}  // namespace

const std::vector<Operation>& baselineOperations() {
    static const std::vector<Operation> operations = {
            operation<floorWrite>(kWriteInt, "floor", kThreaded),
            operation<floorWriteLogged>(kWriteInt, "floor+log", kThreaded),
            operation<libbaseWriteInt>(kWriteInt, "libbase", kThreaded),
            operation<streamWriteInt>(kWriteInt, "iostream", kThreaded),
            operation<floorRead>(kReadInt, "floor", kThreaded),
            operation<floorReadLogged>(kReadInt, "floor+log", kThreaded),
            operation<libbaseReadInt>(kReadInt, "libbase", kThreaded),
            operation<streamReadInt>(kReadInt, "iostream", kThreaded),
            operation<floorRead>(kReadChar, "floor", kThreaded),
            operation<floorReadLogged>(kReadChar, "floor+log", kThreaded),
            operation<libbaseReadChar>(kReadChar, "libbase", kThreaded),
            operation<streamReadChar>(kReadChar, "iostream", kThreaded),
    };
    return operations;
}
