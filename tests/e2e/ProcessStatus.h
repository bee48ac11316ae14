#pragma once

#include <sys/types.h>

#include <string>

// A process's /proc/PID/status, read again with each call to read().
class ProcessStatus {
  public:
    explicit ProcessStatus(pid_t pid);
    ~ProcessStatus();

    ProcessStatus(const ProcessStatus&) = delete;
    ProcessStatus& operator=(const ProcessStatus&) = delete;

    void read();
    // Whether it had ended (gone or a zombie) at the last read.
    bool ended() const;
    // Whether |sig| was in one of its sets ("SigBlk", "ShdPnd") at the last read.
    bool has(const std::string& set, int sig) const;

  private:
    int fd_;
    std::string text_;
};
