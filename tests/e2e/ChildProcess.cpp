#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// doctor --write keeps a restore record of each run in /run/touchscreenctl
// until every node is back, which the tests' faulted and killed runs often
// are not: the programs this test process starts keep theirs in a folder of
// its own, gone with it. A test that names another folder still does.
class TestRecords {
  public:
    TestRecords() {
        if (getenv("TOUCHSCREENCTL_RECORDS") != nullptr) return;
        char tmpl[] = "/tmp/touchscreenctl-records-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return;
        folder_ = tmpl;
        setenv("TOUCHSCREENCTL_RECORDS", tmpl, 1);
    }
    ~TestRecords() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    TestRecords(const TestRecords&) = delete;
    TestRecords& operator=(const TestRecords&) = delete;

  private:
    std::string folder_;
};

const TestRecords gTestRecords;

}  // namespace

ChildCommand::ChildCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env)
    : strings_(argv) {
    strings_.insert(strings_.end(), env.begin(), env.end());
    for (size_t i = 0; i < argv.size(); ++i) argv_.push_back(strings_[i].data());
    argv_.push_back(nullptr);
    // An added entry replaces this process's of the same name: a shell
    // takes the last of a name, getenv the first.
    for (size_t i = argv.size(); i < strings_.size(); ++i) envp_.push_back(strings_[i].data());
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string name(*entry, strcspn(*entry, "=") + 1);
        bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& added) {
            return added.compare(0, name.size(), name) == 0;
        });
        if (!replaced) envp_.push_back(*entry);
    }
    envp_.push_back(nullptr);
}

void ChildCommand::exec() const {
    execve(argv_[0], argv_.data(), envp_.data());
    // _exit rather than exit, so that the child neither runs the parent's atexit handlers nor
    // flushes its copy of buffered output a second time.
    _exit(127);
}

namespace childprocess {

void startSignalsFresh() {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // SIGKILL and SIGSTOP refuse, as may the signals valgrind keeps for itself.
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

void awaitExec(int fd) {
    char byte;
    // Nothing is written to the pipe: read returns 0 once the last write end closes, at the exec
    // or at the child's death. Only an interruption by a signal is retried.
    while (read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    close(fd);
}

}  // namespace childprocess

std::vector<std::string> commandFor(const std::string& program) {
    const std::string emulator = CHILD_EMULATOR;
    if (emulator.empty()) return {program};
    return {emulator, program};
}

RunResult runProgram(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::vector<std::string>& env) {
    // Files rather than pipes: nothing to drain, so no way to block the child.
    char outPath[] = "/tmp/touchscreen-child-out-XXXXXX";
    char errPath[] = "/tmp/touchscreen-child-err-XXXXXX";
    int outFd = mkstemp(outPath);
    int errFd = mkstemp(errPath);
    ChildCommand command(argv, env);
    RunResult result;
    pid_t pid = forkProgram(command, [&] {
        int nullFd = open("/dev/null", O_RDONLY);
        dup2(nullFd, STDIN_FILENO);
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        // 126 tells a failed chdir from the 127 of a failed exec.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    });
    int status = 0;
    // A failed fork or a death by signal leaves exitCode at -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    close(outFd);
    close(errFd);
    result.out = fileText(outPath);
    result.err = fileText(errPath);
    unlink(outPath);
    unlink(errPath);
    return result;
}

pid_t startProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    ChildCommand command(argv, env);
    pid_t pid = forkProgram(command, [] {
        setpgid(0, 0);
        int nullFd = open("/dev/null", O_RDWR);
        dup2(nullFd, STDIN_FILENO);
        dup2(nullFd, STDOUT_FILENO);
        dup2(nullFd, STDERR_FILENO);
    });
    // Also here, so that the group exists before the caller signals it.
    if (pid > 0) setpgid(pid, pid);
    return pid;
}

bool mountedUnder(const std::string& path) {
    std::ifstream mounts("/proc/self/mounts");
    std::string device;
    std::string point;
    std::string rest;
    while (mounts >> device >> point && std::getline(mounts, rest)) {
        // The added slash keeps a mere common prefix out: /tmp/ab is not below /tmp/a.
        if (point == path || point.rfind(path + "/", 0) == 0) return true;
    }
    return false;
}

size_t lineCount(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool anyProcessWith(const std::string& entry) {
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
        // Variables end in NUL bytes here, not newlines. A process that has gone or whose environ
        // cannot be opened yields none, and so does not match.
        std::ifstream environ(process.path() / "environ");
        std::string variable;
        while (std::getline(environ, variable, '\0')) {
            if (variable == entry) return true;
        }
    }
    return false;
}

bool noneLeft(const std::string& entry, std::chrono::steady_clock::time_point deadline) {
    while (anyProcessWith(entry)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, int* status) {
    // WNOHANG gives 0 while the child runs. The poll comes before the look at the clock, so a
    // child that has already ended is reaped even when the deadline is past.
    while (waitpid(pid, status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
