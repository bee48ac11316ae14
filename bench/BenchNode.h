#pragma once

#include <string>

// The node files that the benchmarks work on, of two kinds:
// - tmpfs: plain files in a tmpfs, so a node operation costs its system calls
//   and not a disk. A plain file keeps the bytes past a write, so writers that
//   truncate first (libbase, iostreams) pay for it here as no proc node makes
//   them pay.
// - procfs: the benchmark process's own comm, a real proc file that takes a
//   short write as its whole new text and reads it back, as a driver's node
//   does.
// Each kind has one file that every thread shares and one file per thread
// (for procfs, each thread's own comm), so that contention on one inode can be
// told from the operation's own cost.
namespace benchnode {

enum class Kind { kTmpfs, kProcfs };

const char* name(Kind kind);

// Makes a fresh directory in a tmpfs with the shared node and one node per
// thread (up to |maxThreads|) in it. Returns false, with |error| set, when no
// writable tmpfs is found or the process's comm cannot be written.
bool create(int maxThreads, std::string* error);

// Removes the tmpfs nodes and gives the process its comm back.
void remove();

// The shared node of |kind|, or the one of thread |thread| when |ownFile|.
const char* path(Kind kind, bool ownFile, int thread);
const std::string& mountPoint();

// Points all five path variables at the shared node of |kind|, and gives the
// nodes of that kind the resting text "1\n", which every read expects and
// the text writers overwrite.
void use(Kind kind);

}  // namespace benchnode
