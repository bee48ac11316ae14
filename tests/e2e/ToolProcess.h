#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "ChildProcess.h"

// What runProgram cannot do: a child with a given stdout, as another user,
// under a deadline, or one to signal while it runs.
struct SpawnOptions {
    std::string cwd;
    int stdoutFd = -1;  // -1: captured
    uid_t uid = 0;      // 0: as this process; otherwise drops to uid and gid
    gid_t gid = 0;
    std::vector<int> closed;  // descriptors the child starts without, e.g. 2 for 2>&-
    // Every signal blocked, as a parent may leave them across exec.
    bool signalsBlocked = false;
};

class ToolProcess {
  public:
    ToolProcess(const std::vector<std::string>& argv, const SpawnOptions& options);
    ~ToolProcess();

    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    void signal(int sig) const;
    // Waits at most |seconds|, then kills it; false when it had to be killed.
    bool wait(double seconds);

    pid_t pid() const { return pid_; }
    // After wait: the exit code (-1 if signalled), the signal (0 if exited).
    int exitCode() const { return exitCode_; }
    int termSignal() const { return signal_; }
    std::string out() const;
    std::string err() const;

  private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
    int signal_ = 0;
    std::string outPath_;
    std::string errPath_;
};

// Runs |argv| to its end under a 20-second deadline.
RunResult runTool(const std::vector<std::string>& argv, const SpawnOptions& options);
