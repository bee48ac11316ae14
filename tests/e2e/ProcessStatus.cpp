/*
 * Holds one process's /proc status file open; read() takes a snapshot and the queries use only
 * that, so call it again to see changes. An unreadable or never read status counts as ended.
 */
#include "ProcessStatus.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

ProcessStatus::ProcessStatus(pid_t pid)
    : fd_(open(("/proc/" + std::to_string(pid) + "/status").c_str(), O_RDONLY | O_CLOEXEC)) {}

ProcessStatus::~ProcessStatus() {
    if (fd_ >= 0) close(fd_);
}

void ProcessStatus::read() {
    char buf[4096];
    ssize_t count = fd_ >= 0 ? pread(fd_, buf, sizeof(buf), 0) : -1;
    text_.assign(buf, count > 0 ? static_cast<size_t>(count) : 0);
}

bool ProcessStatus::ended() const {
    return text_.empty() || text_.find("State:\tZ") != std::string::npos;
}

bool ProcessStatus::has(const std::string& set, int sig) const {
    size_t at = text_.find(set + ":\t");
    if (at == std::string::npos) return false;
    unsigned long long bits = strtoull(text_.c_str() + at + set.size() + 2, nullptr, 16);
    // Signal 1 is bit 0: for SIGTERM, 15, a mask of 4000 hex shifted by 14 gives 1.
    return ((bits >> (sig - 1)) & 1U) != 0;
}
