/*
 * Runs a program as a child whose stdout and stderr go to temporary files, so its output can be
 * read back after it ends and no pipe can fill up meanwhile. The constructor forks and sets up the
 * child's descriptors, group, user and signal mask. wait() polls and reaps it, and has to come
 * before the exit code or signal means anything. The destructor reaps what is left and removes the
 * files.
 */
#include "ToolProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

std::string tempFile(int* fd) {
    char path[] = "/tmp/touchscreenctl-test-XXXXXX";
    *fd = mkstemp(path);
    return path;
}

}  // namespace

ToolProcess::ToolProcess(const std::vector<std::string>& argv, const SpawnOptions& options) {
    int outFd = -1;
    int errFd = -1;
    outPath_ = tempFile(&outFd);
    errPath_ = tempFile(&errFd);
    if (options.uid != 0) {
        (void)fchown(outFd, options.uid, options.gid);
        (void)fchown(errFd, options.uid, options.gid);
    }
    ChildCommand command(argv);
    pid_ = forkProgram(command, [&] {
        int nullFd = open("/dev/null", O_RDONLY);
        dup2(nullFd, STDIN_FILENO);
        dup2(options.stdoutFd >= 0 ? options.stdoutFd : outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        // Comes after the dup2 calls, which would otherwise open the closed descriptor again.
        for (int fd : options.closed) close(fd);
        // Its own process group, so that a signal reaches the tool alone.
        setpgid(0, 0);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        // Groups and gid go first: once setuid has dropped root, the child may no longer change
        // them.
        if (options.uid != 0 &&
            (setgroups(0, nullptr) != 0 || setgid(options.gid) != 0 || setuid(options.uid) != 0)) {
            _exit(125);
        }
        if (options.signalsBlocked) {
            sigset_t all;
            sigfillset(&all);
            sigprocmask(SIG_BLOCK, &all, nullptr);
        }
    });
    close(outFd);
    close(errFd);
}

ToolProcess::~ToolProcess() {
    if (pid_ > 0) wait(0);
    unlink(outPath_.c_str());
    unlink(errPath_.c_str());
}

void ToolProcess::signal(int sig) const {
    if (pid_ > 0) kill(pid_, sig);
}

bool ToolProcess::wait(double seconds) {
    if (pid_ <= 0) return true;
    timespec pause = {0, 5 * 1000 * 1000};
    int status = 0;
    bool killed = false;
    for (double waited = 0;; waited += 0.005) {
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (done < 0) return false;
        if (waited >= seconds && !killed) {
            // The loop goes on after the kill, since the child must still be reaped. With seconds
            // = 0 a child that still runs is killed on the first pass.
            kill(pid_, SIGKILL);
            killed = true;
        }
        nanosleep(&pause, nullptr);
    }
    pid_ = -1;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return !killed;
}

std::string ToolProcess::out() const {
    return fileText(outPath_);
}

std::string ToolProcess::err() const {
    return fileText(errPath_);
}

RunResult runTool(const std::vector<std::string>& argv, const SpawnOptions& options) {
    ToolProcess tool(argv, options);
    RunResult result;
    if (!tool.wait(20)) result.err = "killed after 20 s\n";
    result.exitCode = tool.exitCode();
    result.out = tool.out();
    result.err += tool.err();
    return result;
}
