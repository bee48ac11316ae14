#pragma once

#include <string>

namespace touchscreenctl {

// The check a tool that runs as root makes of the paths it writes through,
// as sudo and sshd check theirs: between doctor's look at a node and the
// HAL's open of it by path, nobody but root and this process's own user may
// be able to put something else there.

// Empty when no other user can change the nodes' folder (proc, followed
// where it is a link, or the working directory where there is none) or any
// folder above it up to /; otherwise why, with the path. A folder that others
// may write is safe only when it is sticky and what lies in it on the way is
// root's or this user's own (as /tmp is for a folder of one's own).
std::string untrustedFolders();

// Empty when a write to |node| (e.g. "proc/game_mode") can reach only that
// node; otherwise why not: a symbolic link to anything but the node's own
// place on a device (/proc/NAME) or, in a tree that is not the kernel's,
// another file in its folder; a file mounted over it; a plain file that has
// other names (hard links); or an entry that another user owns in a folder
// that others may write.
std::string untrustedNode(const std::string& node);

// The folder whose identity names the nodes: proc, followed, or the working
// directory where there is none; absolute.
std::string nodesFolder();

}  // namespace touchscreenctl
