/*
 * Fetches the kernel's log with klogctl and picks out the lines that report a fault. The buffer's
 * size is asked for first, because the text is then read by one call into a string of that size.
 */
#include "KernelLog.h"

#include <sys/klog.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace {

constexpr int kReadAll = 3;      // SYSLOG_ACTION_READ_ALL
constexpr int kBufferSize = 10;  // SYSLOG_ACTION_SIZE_BUFFER

}  // namespace

std::string kernelLog(std::string* why) {
    int size = klogctl(kBufferSize, nullptr, 0);
    if (size <= 0) {
        *why = std::string("klogctl: ") + strerror(errno);
        return "";
    }
    std::string log(static_cast<size_t>(size), '\0');
    // This action leaves the log in place, so later calls still find the same lines.
    int got = klogctl(kReadAll, log.data(), size);
    if (got < 0) {
        *why = std::string("klogctl: ") + strerror(errno);
        return "";
    }
    // The unused rest of the string is zero bytes and is cut off.
    log.resize(static_cast<size_t>(got));
    return log;
}

std::vector<std::string> kernelFaults(const std::string& log) {
    static const char* const kMarks[] = {"WARNING:", "BUG:", "Oops"};
    std::vector<std::string> faults;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        for (const char* mark : kMarks) {
            if (line.find(mark) != std::string::npos) {
                faults.push_back(line);
                // A line with two of the marks is listed once.
                break;
            }
        }
    }
    return faults;
}
