#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A long-running program started in the background, its standard error in a
// file that the test can watch. Destruction kills it if it still runs.
class ServiceProcess {
  public:
    // |argv| (argv[0] a path) with |env| ("NAME=value") added to this
    // process's environment; started in |cwd|, as the user and group |user|
    // when given (from root), as a device's init starts a service as system.
    ServiceProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& cwd, std::optional<uid_t> user = std::nullopt);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    pid_t pid() const { return mPid; }
    std::string err() const;

    // Waits until standard error holds |text|; false when the program exits
    // or |timeout| passes first.
    bool waitForErr(const std::string& text, std::chrono::milliseconds timeout);

    // Waits until the program exits and gives its wait status; none when
    // |timeout| passes first (the program then still runs).
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

    // Sends SIGTERM and returns the wait status.
    int terminate();

  private:
    bool exited();

    pid_t mPid = -1;
    int mStatus = 0;
    bool mReaped = false;
    std::string mErrPath;
};
