#include "DebugText.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "FeatureCode.h"
#include "NodeAccess.h"
#include "NodePaths.h"
#include "Touchscreen.h"

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

namespace {

using features::FeatureKind;
using features::FeatureRow;
using features::kFeatureRows;

// The buffer holds what the most reading getter reads.
constexpr int32_t largestReadLimit() {
    int32_t largest = 0;
    for (const FeatureRow& row : kFeatureRows) {
        if (row.readLimit > largest) largest = row.readLimit;
    }
    return largest;
}

// The getter's own mapping of a node's text to a code, by the row's kind.
int32_t featureCode(const FeatureRow& row, const char* text) {
    if (row.kind == FeatureKind::kOnOffText) return gestureCode(text);
    return stateCode(parseNodeInt(text), row.highest);
}

// The errnos a node's open or read can give; others are shown by number.
struct ErrnoName {
    int err;
    const char* name;
};

// Where two names share a number, the one listed here is shown: on Linux EWOULDBLOCK prints as
// EAGAIN.
const ErrnoName kErrnoNames[] = {
        {EPERM, "EPERM"},
        {ENOENT, "ENOENT"},
        {EINTR, "EINTR"},
        {EIO, "EIO"},
        {ENXIO, "ENXIO"},
        {EBADF, "EBADF"},
        {EAGAIN, "EAGAIN"},
        {ENOMEM, "ENOMEM"},
        {EACCES, "EACCES"},
        {EFAULT, "EFAULT"},
        {EBUSY, "EBUSY"},
        {ENODEV, "ENODEV"},
        {ENOTDIR, "ENOTDIR"},
        {EISDIR, "EISDIR"},
        {EINVAL, "EINVAL"},
        {ENFILE, "ENFILE"},
        {EMFILE, "EMFILE"},
        {ENOSPC, "ENOSPC"},
        {EROFS, "EROFS"},
        {EPIPE, "EPIPE"},
        {ENAMETOOLONG, "ENAMETOOLONG"},
        {ELOOP, "ELOOP"},
        {ENOTCONN, "ENOTCONN"},
        {ETIMEDOUT, "ETIMEDOUT"},
        {EREMOTEIO, "EREMOTEIO"},
        {EOPNOTSUPP, "EOPNOTSUPP"},
};

// "proc/game_mode reads \"2\\n\"; code 2", or "cannot be read: ENOENT; code -2":
// the node read once, without a log line (a dump is no node operation of
// the HAL's), and the code that the getter's own mapping makes of that very
// text, so that the line never contradicts itself.
std::string featureText(const FeatureRow& row) {
    const char* path = *pathVariable(row.id);
    std::string line = std::string(path != nullptr ? path : "(no path)");
    char buf[largestReadLimit() + 1] = {};
    bool openFailed = false;
    int32_t read = readNodeSilently(path, buf, static_cast<size_t>(row.readLimit), &openFailed);
    if (read < 0) {
        line += " cannot be read: " + errnoName(-read) + "; ";
        if (row.kind != FeatureKind::kText) return line + "code " + std::to_string(kCodeUnreadable);
        return line + "zone " + debugQuoted(kGridZoneFailure);
    }
    line += " reads " + debugQuoted(buf) + "; ";
    if (row.kind != FeatureKind::kText) {
        return line + "code " + std::to_string(featureCode(row, buf));
    }
    return line + "zone " + debugQuoted(buf);
}

std::string workingDirectory() {
    char cwd[PATH_MAX];
    // errno is read only when getcwd has failed, before another call can replace it.
    return getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : "(unknown: " + errnoName(errno) + ")";
}

}  // namespace

std::string debugStateText() {
    std::string text = std::string(ITouchscreen::descriptor) + ": node paths from " +
                       workingDirectory() + "\n";
    for (const FeatureRow& row : kFeatureRows) {
        text += std::string(row.name) + ": " + featureText(row) + "\n";
    }
    return text;
}

std::string debugHelpText() {
    return std::string(ITouchscreen::descriptor) +
           " debug [OPTION]\n"
           "  (none)      each feature: its node, the node's text as read now (escaped, at most\n"
           "              what the getter reads) and what the getter makes of it\n"
           "  -h, --help  this text\n"
           "It writes to no node.\n";
}

// The option is quoted so that a newline or control byte in it cannot break up the line.
std::string debugUnknownOptionLine(const std::string& option) {
    return "unknown option " + debugQuoted(option) + "; options: -h, --help\n";
}

std::string debugQuoted(const std::string& text) {
    std::string out = "\"";
    // The bytes must be unsigned: a signed 0xe9 would be widened to a negative int and print as
    // \xffffffe9, too long for the buffer below. As it is, an escape takes four characters and a
    // zero; a tab becomes \x09.
    for (unsigned char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char escaped[8];
            (void)snprintf(escaped, sizeof(escaped), "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Takes the positive errno, so callers holding a helper's -errno result negate it first.
std::string errnoName(int err) {
    for (const ErrnoName& known : kErrnoNames) {
        if (known.err == err) return known.name;
    }
    return "errno " + std::to_string(err);
}

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
