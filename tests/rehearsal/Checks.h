#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// The rehearsal's reported checks: one line each on standard output,
// "PASS stepN: WHAT" or "FAIL stepN: WHAT: WHY", and the counts for the
// closing "N passed, M failed".
class Checks {
  public:
    void step(int number) { step_ = number; }
    // Reports WHAT; true when |ok|. |why| is shown on failure only.
    bool expect(bool ok, const std::string& what, const std::string& why = "");
    int passed() const { return passed_; }
    int failed() const { return failed_; }
    // Prints "N passed, M failed".
    void summary() const;

    // Runs |checks| in a child process as user and group system (1000),
    // with / as its working directory, as init starts the service, and
    // counts its checks here. A child that dies midway is a failure.
    void asSystem(const std::string& what, const std::function<void(Checks&)>& checks);

  private:
    int step_ = 0;
    int passed_ = 0;
    int failed_ = 0;
};

constexpr uid_t kSystemId = 1000;

// Drops to |id| as user, group and only group; false when it cannot.
bool becomeUser(uid_t id);
