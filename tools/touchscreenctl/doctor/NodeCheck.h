#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "Features.h"
#include "NodeRestore.h"

namespace touchscreenctl {

enum class NodeKind {
    kMissing,
    kUnknown,  // lstat failed otherwise
    kFile,
    kDirectory,
    kFifo,
    kSocket,
    kCharDevice,
    kBlockDevice,
    kDanglingLink,
};

const char* kindName(NodeKind kind);

// Something that keeps the service from using a node, and how to mend it:
// lines for the .rc or genfs_contexts file, or a sentence.
struct Finding {
    std::string what;
    std::vector<std::string> fixes;
};

// An open as the HAL makes it: 0 when it worked, the errno when not, -1
// when it was not tried (the node is not a regular file).
constexpr int kNotTried = -1;

// What doctor learns about one node without writing to it.
struct NodeReport {
    Feature feature;
    std::string node;  // the library's path, e.g. "proc/game_mode"
    std::string path;  // what it resolves to from the working directory
    NodeKind kind = NodeKind::kMissing;
    bool seen = false;  // lstat found something at the path, if only a link
    bool link = false;
    std::string linkTarget;  // what the link names, as it names it
    NodeIdentity identity;   // the file doctor looked at, the link followed
    std::string distrust;    // why a write by its path could reach another file
    int statErr = 0;         // why lstat, or stat of a link, failed
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;  // permission bits only
    bool serviceRead = false;
    bool serviceWrite = false;  // write-only, which the HAL never asks for
    bool serviceReadWrite = false;
    bool selinux = false;
    std::string label;  // empty when unknown
    std::string labelError;
    int openRead = kNotTried;
    int openReadWrite = kNotTried;
    bool textRead = false;
    int textErr = 0;
    std::string text;
    bool halRead = false;  // whether the getter was called
    Reading reading;
    std::string halFailure;  // the HAL's error line, if it logged one
    std::vector<Finding> findings;
};

// Looks at the feature's node from the working directory: kind, owner,
// mode, label, opens with the HAL's flags and its text, then asks the HAL's
// getter. Nothing that is not a regular file is opened, so a FIFO cannot
// block.
NodeReport checkNode(ITouchscreen& hal, Feature feature);

// The service's access from |report|'s owner, group and mode, as the kernel
// grants it: by the owner's bits when the service owns the node, else by the
// group's when it is the node's group, else by the others'.
void setServiceAccess(NodeReport* report);

// The node's whole text with one read, as the HAL reads it; false with the
// errno in |err|.
bool readNodeText(const std::string& path, std::string* text, int* err);

}  // namespace touchscreenctl
