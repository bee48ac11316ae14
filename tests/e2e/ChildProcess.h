#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

// What a program run to its end left behind.
struct RunResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// A program and its environment as execve takes them, made before fork:
// after it the child may make only async-signal-safe calls, since another
// thread of this process (a panel's, say) may hold the allocator's lock.
class ChildCommand {
  public:
    // |argv| (argv[0] a path), with |env| ("NAME=value") added to this
    // process's environment.
    explicit ChildCommand(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env = {});

    ChildCommand(const ChildCommand&) = delete;
    ChildCommand& operator=(const ChildCommand&) = delete;

    // In the child: runs the program, or exits 127 when it cannot.
    [[noreturn]] void exec() const;

  private:
    std::vector<std::string> strings_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
};

namespace childprocess {

// In the child: no signal blocked and each at its default action, as a
// program started from a fresh shell has them, whatever this process's
// thread blocks or ignores.
void startSignalsFresh();
// Waits until the child holding the other end of the close-on-exec pipe
// |fd| has run its program or ended, then closes |fd|.
void awaitExec(int fd);

}  // namespace childprocess

// Forks a child whose signals start fresh (childprocess::startSignalsFresh),
// that calls |setUp| (async-signal-safe calls only; it exits the child
// itself when a step fails) and then runs |command|. Returns once the child
// runs the program, or has ended: until then it is a copy of this process,
// and a signal sent to it is not the program's. Under valgrind it would be
// lost: memcheck's copy discards every signal pending at exec. The child's
// pid, or -1 when there is none.
template <typename SetUp>
pid_t forkProgram(const ChildCommand& command, const SetUp& setUp) {
    int execed[2];
    if (pipe2(execed, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(execed[0]);
        childprocess::startSignalsFresh();
        setUp();
        command.exec();
    }
    close(execed[1]);
    childprocess::awaitExec(execed[0]);
    return pid;
}

// The command that runs |program|, a program of this build: itself, or under
// the emulator the build's tests run under when it is built for another CPU.
std::vector<std::string> commandFor(const std::string& program);

// Runs |argv| (argv[0] a path) with no standard input, in |cwd| when given,
// with |env| ("NAME=value") added to this process's environment.
RunResult runProgram(const std::vector<std::string>& argv, const std::string& cwd = "",
                     const std::vector<std::string>& env = {});

// Starts |argv| (argv[0] a path) in a process group of its own, with
// |env| added to this process's environment and no input or output; its pid,
// or -1 when it cannot.
pid_t startProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// Whether anything is mounted at or below |path| (an absolute path).
bool mountedUnder(const std::string& path);

// The whole content of the file at |path|; empty when it cannot be read.
std::string fileText(const std::string& path);

// The number of lines in |text|.
size_t lineCount(const std::string& text);

// Whether a process still runs with |entry| ("NAME=value") in its environment.
bool anyProcessWith(const std::string& entry);

// Waits until no process with |entry| is left; false when some still are at
// |deadline|. Processes whose parent died go to init, not here, so they are
// found by their environment (this also works under the cross build's
// emulator, which has no child subreapers).
bool noneLeft(const std::string& entry, std::chrono::steady_clock::time_point deadline);

// Waits for the child |pid| until |deadline|, its wait status in |status|;
// false when it still runs then.
bool waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, int* status);
