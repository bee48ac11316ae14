/*
 * Builds the paths and the init and policy lines that doctor offers as fixes, from a node's
 * relative path and the constants in the header.
 */
#include "DeviceExpectations.h"

#include <cstdio>

namespace touchscreenctl {

namespace {

constexpr char kProcPrefix[] = "proc/";

}  // namespace

std::string devicePath(const std::string& node) {
    return "/" + node;
}

std::string chownLine(const std::string& node) {
    return std::string("chown ") + kServiceUser + " " + kServiceGroup + " " + devicePath(node);
}

std::string chmodLine(const std::string& node) {
    char mode[8];
    (void)snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(kNodeMode));
    return std::string("chmod ") + mode + " " + devicePath(node);
}

// sizeof counts the terminating null, so minus 2 drops only "proc" and keeps the slash:
// "proc/game_mode" gives "/game_mode".
std::string genfsLine(const std::string& node) {
    // genfscon names a path inside the proc file system, so without "/proc".
    std::string inside = node.rfind(kProcPrefix, 0) == 0 ? node.substr(sizeof(kProcPrefix) - 2)
                                                         : devicePath(node);
    return "genfscon proc " + inside + " " + kNodeLabel;
}

}  // namespace touchscreenctl
