#include "FaultOption.h"

#include <cerrno>
#include <cstdlib>

namespace touchpanel {

namespace {

struct ErrnoName {
    const char* name;
    int value;
};

constexpr ErrnoName kErrnoNames[] = {
        {"EPERM", EPERM},   {"ENOENT", ENOENT},       {"EIO", EIO},       {"ENXIO", ENXIO},
        {"EAGAIN", EAGAIN}, {"ENOMEM", ENOMEM},       {"EACCES", EACCES}, {"EFAULT", EFAULT},
        {"EBUSY", EBUSY},   {"ENODEV", ENODEV},       {"EINVAL", EINVAL}, {"ENOSPC", ENOSPC},
        {"EROFS", EROFS},   {"ETIMEDOUT", ETIMEDOUT},
};

// The kernel passes a file system's errno on only below 512.
constexpr long kErrnoLimit = 512;

bool parseErrno(const std::string& text, int* err) {
    for (const ErrnoName& entry : kErrnoNames) {
        if (text == entry.name) {
            *err = entry.value;
            return true;
        }
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 3) {
        return false;
    }
    long value = strtol(text.c_str(), nullptr, 10);
    if (value <= 0 || value >= kErrnoLimit) return false;
    *err = static_cast<int>(value);
    return true;
}

bool parsePoint(const std::string& text, FaultPoint* point) {
    if (text == "open") {
        *point = FaultPoint::kOpen;
    } else if (text == "read") {
        *point = FaultPoint::kRead;
    } else if (text == "write") {
        *point = FaultPoint::kWrite;
    } else {
        return false;
    }
    return true;
}

}  // namespace

const char kFaultSyntax[] =
        "NODE:absent or NODE:open|read|write=ERRNO, NODE one of gesture_control, game_mode, "
        "panel_direction, support_pen, edge_grid_zone, ERRNO a name like EIO or a number 1-511";

bool parseFault(const std::string& option, Fault* fault, std::string* error) {
    size_t colon = option.find(':');
    if (colon == std::string::npos || !nodeByName(option.substr(0, colon), &fault->node)) {
        *error = "bad fault '" + option + "': expected " + kFaultSyntax;
        return false;
    }
    std::string what = option.substr(colon + 1);
    if (what == "absent") {
        fault->point = FaultPoint::kAbsent;
        fault->err = ENOENT;
        return true;
    }
    size_t equals = what.find('=');
    if (equals == std::string::npos || !parsePoint(what.substr(0, equals), &fault->point) ||
        !parseErrno(what.substr(equals + 1), &fault->err)) {
        *error = "bad fault '" + option + "': expected " + kFaultSyntax;
        return false;
    }
    return true;
}

void applyFault(SimulatedPanel& panel, const Fault& fault) {
    panel.setFault(fault.node, fault.point, fault.err);
}

}  // namespace touchpanel
