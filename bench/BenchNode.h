#pragma once

#include <string>

// The one node file that every benchmark works on. It lives in a tmpfs, so a
// node operation costs its system calls and not a disk, as a proc node does.
namespace benchnode {

// Makes a fresh directory in a tmpfs with the node in it and points all five
// path variables at the node. Returns false, with |error| set, when no
// writable tmpfs is found.
bool create(std::string* error);

// Removes the node and its directory.
void remove();

// The node's full path and the tmpfs it lives in.
const char* path();
const std::string& mountPoint();

// Gives the node back its resting text "1\n", which every read benchmark
// expects and which the text writers overwrite.
void reset();

}  // namespace benchnode
