#pragma once

#include <sys/types.h>

#include <string>

namespace touchscreenctl {

// How this project installs the service and its nodes on a device: the .rc
// file runs the service as user and group system and hands it each node
// with chown and chmod; genfs_contexts labels the nodes. doctor judges a node
// against these, and its fixes are lines of those two files.
constexpr uid_t kServiceUid = 1000;
constexpr gid_t kServiceGid = 1000;
constexpr char kServiceUser[] = "system";
constexpr char kServiceGroup[] = "system";
constexpr mode_t kNodeMode = 0660;
constexpr char kNodeLabel[] = "u:object_r:proc_touchscreen:s0";

// For the library's relative node path, e.g. "proc/game_mode":
// "/proc/game_mode", the node as the device's init and policy name it.
std::string devicePath(const std::string& node);
// "chown system system /proc/game_mode"
std::string chownLine(const std::string& node);
// "chmod 0660 /proc/game_mode"
std::string chmodLine(const std::string& node);
// "genfscon proc /game_mode u:object_r:proc_touchscreen:s0"
std::string genfsLine(const std::string& node);

}  // namespace touchscreenctl
