/*
 * Reads and writes nodes with plain system calls and formats texts and modes for messages. A read
 * or write opens the node afresh, makes one call and closes it, so no file offset carries over to
 * the next.
 */
#include "NodeIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "NodeCases.h"

std::string halPath(const std::string& node) {
    return "proc/" + node;
}

std::string octal(mode_t mode) {
    char text[8];
    snprintf(text, sizeof(text), "%04o", static_cast<unsigned>(mode));
    return text;
}

std::string shown(const std::string& text) {
    if (text.size() <= 24) return quotedText(text);
    // Cut before quoting, so that no escape is split: 100 bytes show the first 12 and "... (100
    // bytes)".
    return quotedText(text.substr(0, 12)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string readNode(const std::string& path, int* err) {
    *err = 0;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return "";
    }
    char buffer[4096];
    ssize_t got = read(fd, buffer, sizeof(buffer));
    *err = got < 0 ? errno : 0;
    close(fd);
    return got > 0 ? std::string(buffer, got) : "";
}

int writeNode(const std::string& path, const std::string& data) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno;
    ssize_t wrote = write(fd, data.data(), data.size());
    // A node that takes part of the text has not taken the text.
    int err = wrote < 0 ? errno : (static_cast<size_t>(wrote) == data.size() ? 0 : EIO);
    // The result is settled before this, as close() may change errno.
    close(fd);
    return err;
}
