#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Programs started as a given user with / as their working directory and a
// bare environment (PATH only, no HIDL_PASSTHROUGH_HW_DIR), as init starts
// them; their output goes to files that the rehearsal reads.
class Program {
  public:
    // Starts |argv| (argv[0] a path) as |uid| (and its group).
    Program(const std::vector<std::string>& argv, uid_t uid);
    ~Program();  // Kills it if it still runs.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    std::string out() const;
    std::string err() const;

    // Waits for the end; the exit code, or -1 when it did not exit normally
    // or did not end within |seconds| (it is killed then).
    int wait(int seconds);
    // Waits until its standard error holds |text|; false when it ends or
    // |seconds| pass first.
    bool waitForErr(const std::string& text, int seconds);
    // SIGTERM, then the wait status.
    int terminate();

  private:
    bool reaped(int options);

    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
    std::string outPath_;
    std::string errPath_;
};

// The whole content of |path|; empty when it cannot be read.
std::string fileText(const std::string& path);
