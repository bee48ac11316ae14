/*
 * Takes over liblog's output for this process: toolLogger hands each message to logLine, which
 * puts node names in place of registered paths, keeps the newest error and prints to stderr unless
 * quiet. The kept failure, its flag and the name table are shared under one mutex. A caller clears
 * the failure, makes a HAL call, then asks halFailed() or lastHalFailure(). The errno helpers
 * touch no shared state and take no lock.
 */
#include "HalLog.h"

#include <android/log.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "Escape.h"

namespace touchscreenctl {

namespace {

LogStyle gStyle;
std::mutex gLock;
std::string gFailure;                                     // guarded by gLock, as logged
bool gFailed = false;                                     // guarded by gLock
std::vector<std::pair<std::string, std::string>> gNames;  // guarded by gLock

constexpr char kErrnoMarker[] = "errno = ";

char priorityLetter(int priority) {
    static constexpr char kLetters[] = "??VDIWEF";
    // The size less one leaves out the terminating NUL, so 0 to 7 pick a letter:
    // ANDROID_LOG_ERROR, 6, gives 'E', while 8 gives '?'.
    if (priority < 0 || priority >= static_cast<int>(sizeof(kLetters) - 1)) return '?';
    return kLetters[priority];
}

// The HAL ends each message in a newline of its own; what comes before it,
// a node's text included, is the message.
std::string withoutLineEnd(const char* message) {
    std::string line = message != nullptr ? message : "";
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

std::string verbosePrefix() {
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local = {};
    localtime_r(&now.tv_sec, &local);
    char buf[80];
    size_t used = strftime(buf, sizeof(buf), "%m-%d %H:%M:%S", &local);
    (void)snprintf(buf + used, sizeof(buf) - used, ".%03ld %5d %5ld ", now.tv_nsec / 1000000,
                   static_cast<int>(getpid()), static_cast<long>(syscall(SYS_gettid)));
    return buf;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// /proc/self/fd/1 is not the start of /proc/self/fd/12.
std::string withNames(const std::string& line) {
    std::string out = line;
    // The caller holds gLock. Each entry works on the line as the entries before it left it.
    for (const auto& [path, shown] : gNames) {
        std::string named;
        size_t from = 0;
        for (size_t at; (at = out.find(path, from)) != std::string::npos;) {
            size_t end = at + path.size();
            // With "/proc/self/fd/1" registered, the match inside "/proc/self/fd/12" is followed
            // by '2', so the path is copied back unchanged.
            bool whole = end >= out.size() || !isDigit(out[end]);
            named.append(out, from, at - from);
            named += whole ? shown : path;
            from = end;
        }
        named.append(out, from, std::string::npos);
        out = named;
    }
    return out;
}

void logLine(int priority, const char* message) {
    // Held until the line is printed, so lines from several threads keep their order. The mutex is
    // not recursive: nothing called from here may log through liblog.
    std::lock_guard<std::mutex> guard(gLock);
    std::string line = withNames(withoutLineEnd(message));
    // Fatal lines count too, their priority being higher. A later error replaces an earlier one.
    if (priority >= ANDROID_LOG_ERROR) {
        gFailure = line;
        gFailed = true;
    }
    if (gStyle.quiet) return;
    std::string prefix = gStyle.verbose ? verbosePrefix() : "";
    // A node's text in a message stays on the line and off the terminal.
    (void)fprintf(stderr, "%s%c: %s\n", prefix.c_str(), priorityLetter(priority),
                  escaped(line).c_str());
}

#ifdef TOUCHSCREENCTL_LOGGER_DATA
// liblog before API 30 passes the message beside its attributes.
void toolLogger(const struct __android_logger_data* data, const char* message) {
    logLine(data->priority, message);
}
#else
void toolLogger(const struct __android_log_message* message) {
    logLine(message->priority, message->message);
}
#endif

const char* errnoName(int err) {
#ifdef __GLIBC__
    return strerrorname_np(err);
#else
    (void)err;
    return nullptr;
#endif
}

}  // namespace

void installHalLogger(const LogStyle& style) {
    // Set before the logger is, since logLine reads the style from the first message on.
    gStyle = style;
    // Every line reaches the logger, so that -q still keeps the failures.
    __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
    __android_log_set_logger(toolLogger);
}

void nameInHalLines(const std::string& path, const std::string& shown) {
    std::lock_guard<std::mutex> guard(gLock);
    // One entry per path: descriptor numbers are reused, and with two entries for one path the
    // older would rewrite it first, so the new name would never show.
    for (auto& entry : gNames) {
        if (entry.first == path) {
            entry.second = shown;
            return;
        }
    }
    gNames.emplace_back(path, shown);
}

void clearHalFailure() {
    std::lock_guard<std::mutex> guard(gLock);
    gFailure.clear();
    gFailed = false;
}

bool halFailed() {
    std::lock_guard<std::mutex> guard(gLock);
    return gFailed;
}

void noteCallFailure(const std::string& reason) {
    std::lock_guard<std::mutex> guard(gLock);
    gFailure = reason;
    gFailed = true;
}

std::string lastHalFailure() {
    std::lock_guard<std::mutex> guard(gLock);
    return annotateErrno(escaped(gFailure));
}

std::string errnoDescription(int err) {
    char buf[128];
    // The GNU strerror_r returns the text, which need not be in buf, so the result is what counts.
    std::string text = strerror_r(err, buf, sizeof(buf));
    const char* name = errnoName(err);
    return name != nullptr ? std::string(name) + ": " + text : text;
}

std::string describeErrno(int err) {
    return std::string(kErrnoMarker) + std::to_string(err) + " (" + errnoDescription(err) + ")";
}

std::string annotateErrno(const std::string& line) {
    // The last marker is the one that can end the line; a node's text earlier in it may hold
    // another.
    size_t at = line.rfind(kErrnoMarker);
    if (at == std::string::npos) return line;
    std::string digits = line.substr(at + strlen(kErrnoMarker));
    // Four digits at most keep the number within int. An annotated line has more than digits after
    // its marker, so it comes back unchanged, as does one ending in "errno = -1".
    if (digits.empty() || digits.size() > 4 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return line;
    }
    return line + " (" + errnoDescription(static_cast<int>(strtol(digits.c_str(), nullptr, 10))) +
           ")";
}

}  // namespace touchscreenctl
