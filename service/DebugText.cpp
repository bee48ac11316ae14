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

// What each getter reads of its node: readInt and the gesture's readChar
// look at 20 bytes, the zone's at 64.
constexpr int32_t kStateReadLimit = 20;
constexpr int32_t kZoneReadLimit = 64;

// The getters' own mappings of a node's text to a code.
int32_t bigPalmCode(const char* text) {
    return stateCode(parseNodeInt(text), kBigPalmHighest);
}
int32_t edgeInhibitionCode(const char* text) {
    return stateCode(parseNodeInt(text), kEdgeInhibitionHighest);
}
int32_t penCode(const char* text) {
    return stateCode(parseNodeInt(text), kPenHighest);
}

struct DebugFeature {
    const char* name;
    const char* const* path;  // read at call time, as every operation does
    int32_t limit;
    int32_t (*code)(const char* text);  // null for the zone
};

const DebugFeature kDebugFeatures[] = {
        {"double-gesture", &GESTURE_PATH, kStateReadLimit, gestureCode},
        {"big-palm", &BIGPALM_PATH, kStateReadLimit, bigPalmCode},
        {"edge-inhibition", &EDGE_INHIBITION_PATH, kStateReadLimit, edgeInhibitionCode},
        {"pen", &PENMODE_PATH, kStateReadLimit, penCode},
        {"edge-grid-zone", &EDGE_GRIDZONE_PATH, kZoneReadLimit, nullptr},
};

// The errnos a node's open or read can give; others are shown by number.
struct ErrnoName {
    int err;
    const char* name;
};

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
std::string featureText(const DebugFeature& feature) {
    const char* path = *feature.path;
    std::string line = std::string(path != nullptr ? path : "(no path)");
    char buf[kZoneReadLimit + 1] = {};
    bool openFailed = false;
    int32_t read = readNodeSilently(path, buf, static_cast<size_t>(feature.limit), &openFailed);
    if (read < 0) {
        line += " cannot be read: " + errnoName(-read) + "; ";
        if (feature.code != nullptr) return line + "code " + std::to_string(kCodeUnreadable);
        return line + "zone " + debugQuoted(kGridZoneFailure);
    }
    line += " reads " + debugQuoted(buf) + "; ";
    if (feature.code != nullptr) return line + "code " + std::to_string(feature.code(buf));
    return line + "zone " + debugQuoted(buf);
}

std::string workingDirectory() {
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : "(unknown: " + errnoName(errno) + ")";
}

}  // namespace

std::string debugStateText() {
    std::string text = std::string(ITouchscreen::descriptor) + ": node paths from " +
                       workingDirectory() + "\n";
    for (const DebugFeature& feature : kDebugFeatures) {
        text += std::string(feature.name) + ": " + featureText(feature) + "\n";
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

std::string debugUnknownOptionLine(const std::string& option) {
    return "unknown option " + debugQuoted(option) + "; options: -h, --help\n";
}

std::string debugQuoted(const std::string& text) {
    std::string out = "\"";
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

std::string errnoName(int err) {
    for (const ErrnoName& known : kErrnoNames) {
        if (known.err == err) return known.name;
    }
    return "errno " + std::to_string(err);
}

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
