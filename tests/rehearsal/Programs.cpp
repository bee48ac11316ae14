/*
 * Runs child processes and collects their exit status and output. The constructor returns in the
 * parent right after the fork, while the child redirects its streams, changes user and execs. The
 * waiting methods and the destructor learn of the end through reaped(), which records it in
 * ended_, so that a reaped pid is not signalled or waited for again.
 */
#include "Programs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "Checks.h"

namespace {

int gCount = 0;

using Clock = std::chrono::steady_clock;

}  // namespace

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Program::Program(const std::vector<std::string>& argv, uid_t uid) {
    std::string base = "/tmp/program-" + std::to_string(++gCount);
    outPath_ = base + ".out";
    errPath_ = base + ".err";
    // Made before fork: the child only opens, drops its rights and execs.
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    char path[] = "PATH=/bin:/vendor/bin";
    char* env[] = {path, nullptr};
    fflush(stdout);
    pid_ = fork();
    // The parent leaves here, also when fork failed; pid_ is then -1 and wait() answers -1.
    if (pid_ != 0) return;
    int null = open("/dev/null", O_RDONLY);
    int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The output files are opened before becomeUser, so they are created with the parent's rights.
    // Exit code 126 means this setup failed, 127 that the exec did.
    if (null < 0 || out < 0 || err < 0 || dup2(null, 0) < 0 || dup2(out, 1) < 0 ||
        dup2(err, 2) < 0 || !becomeUser(uid) || chdir("/") != 0) {
        _exit(126);
    }
    execve(args[0], args.data(), env);
    _exit(127);
}

Program::~Program() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        reaped(0);
    }
}

std::string Program::out() const {
    return fileText(outPath_);
}

std::string Program::err() const {
    return fileText(errPath_);
}

bool Program::reaped(int options) {
    if (ended_) return true;
    if (pid_ <= 0) return false;
    if (waitpid(pid_, &status_, options) == pid_) ended_ = true;
    return ended_;
}

int Program::wait(int seconds) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!reaped(WNOHANG) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        reaped(0);
        return -1;
    }
    return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

bool Program::waitForErr(const std::string& text, int seconds) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
        if (err().find(text) != std::string::npos) return true;
        // Looks once more after the end, since the text may have come between the look above and
        // the exit.
        if (reaped(WNOHANG)) return err().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int Program::terminate() {
    if (pid_ > 0 && !ended_) kill(pid_, SIGTERM);
    // A program that ignores SIGTERM is killed after 10 seconds, and its status then shows
    // SIGKILL.
    wait(10);
    return status_;
}
