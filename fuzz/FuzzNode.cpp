#include "FuzzNode.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "NodePaths.h"

using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;

namespace fuzznode {

namespace {

std::string gDir;
std::string gNode;

void removeNode() {
    unlink(gNode.c_str());
    rmdir(gDir.c_str());
}

int openNode(int flags) {
    int fd = open(gNode.c_str(), flags | O_CLOEXEC, 0600);
    check(fd >= 0, "cannot open the node file");
    return fd;
}

}  // namespace

void setUp() {
    // tmpfs keeps each iteration's open, write and read off the disk.
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    tmpl += "/touchscreen-fuzz-XXXXXX";
    check(mkdtemp(tmpl.data()) != nullptr, "cannot make the node folder");
    gDir = tmpl;
    gNode = gDir + "/node";
    replace("", 0);
    atexit(removeNode);
    for (const char** variable : {&GESTURE_PATH, &BIGPALM_PATH, &EDGE_INHIBITION_PATH,
                                  &PENMODE_PATH, &EDGE_GRIDZONE_PATH}) {
        *variable = gNode.c_str();
    }
}

void replace(const void* data, size_t size) {
    int fd = openNode(O_WRONLY | O_CREAT | O_TRUNC);
    check(size == 0 || write(fd, data, size) == static_cast<ssize_t>(size),
          "cannot write the node file");
    close(fd);
}

std::string content() {
    int fd = openNode(O_RDONLY);
    std::string text;
    char chunk[512];
    ssize_t count;
    while ((count = read(fd, chunk, sizeof(chunk))) > 0) text.append(chunk, count);
    close(fd);
    return text;
}

void check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
}

}  // namespace fuzznode

// Takes the library's log lines instead of liblog. Formatting them still
// reads every argument, so a text that is not terminated within its buffer
// shows under AddressSanitizer here.
extern "C" int __android_log_print(int /* prio */, const char* /* tag */, const char* fmt, ...) {
    char line[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof(line), fmt, args);
    va_end(args);
    return 1;
}
