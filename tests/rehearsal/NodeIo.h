#pragma once

#include <sys/types.h>

#include <string>

// The driver's nodes as the rehearsal reads and writes them itself, beside
// the library, and as its checks show them.

// The node as the library names it, relative to the working directory /,
// e.g. "proc/game_mode".
std::string halPath(const std::string& node);

// The node's whole text, as one read from the start gives it; |err| is 0 or
// the errno of the open or the read.
std::string readNode(const std::string& path, int* err);

// One write(2) of |data|: 0, or the errno of the open or the write; EIO
// when the write returns fewer bytes than it was given.
int writeNode(const std::string& path, const std::string& data);

// A text as the checks show it: quoted, long ones cut short.
std::string shown(const std::string& text);

// "0660".
std::string octal(mode_t mode);
