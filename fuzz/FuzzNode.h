#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One node file in a tmpfs folder, made on first use and removed at exit,
// that all five path variables name, so every helper and method reaches it.
// The input may also choose how the node fails: each fault is one a device
// shows (a node the driver did not make, a wrong path, a mode the init
// script left, a driver that takes part of a write or fails a transfer).
namespace fuzznode {

enum class Fault : uint8_t {
    kNone,
    kMissing,     // nothing at the path: the open fails (ENOENT)
    kDirectory,   // a directory: a read-write open fails, a read-only one reads EISDIR
    kUnreadable,  // mode 0000: the open fails (EACCES)
    kShortWrite,  // a file-size limit takes a write short, or refuses it (EFBIG)
    kFailingIo,   // the open succeeds, every transfer of a byte or more fails (EIO)
    kNullPath,    // the path variables are null: -EINVAL, no node touched
};
constexpr uint8_t kFaultCount = 7;

// Points the path variables at the node; call once, from the fuzzer's
// initialisation.
void setUp();

// Makes the node a healthy file holding exactly |size| bytes of |data|.
void replace(const void* data, size_t size);

// Makes the node healthy and empty, then gives it |fault|. For kShortWrite,
// writes to the node stop at |sizeLimit| bytes until the next replace or
// setFault.
void setFault(Fault fault, size_t sizeLimit = 0);

// Ends a short write's file-size limit: call right after the call that met
// it, since the limit holds for every file the process writes (the
// fuzzer's log, its corpus, a crash's input), not for the node alone.
void liftSizeLimit();

// The node's bytes now (of the file, whatever the fault).
std::string content();

// Whether anything is at the node's path (a writer must never create it).
bool present();

// What a read-only open of the node and one read of |limit| bytes give: 0,
// or -errno of the step that failed. The readers must answer the same.
int32_t probeRead(size_t limit);

// Reports |what| and aborts, which libFuzzer records as a crash with its
// input, when |ok| is false (any file-size limit lifted first, so that the
// report and the input are written whole).
void check(bool ok, const char* what);

}  // namespace fuzznode
