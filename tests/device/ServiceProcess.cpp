/*
 * Runs a program as a child whose error output goes to a temporary file, so that the parent can
 * read it while the child runs. The waiting methods poll every 20 ms. They share mReaped, true
 * once waitpid() has collected the child: from then on the pid may belong to another process, so
 * it is neither signalled nor waited for again, and mStatus keeps the result.
 */
#include "ServiceProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "ChildProcess.h"

ServiceProcess::ServiceProcess(const std::vector<std::string>& argv,
                               const std::vector<std::string>& env, const std::string& cwd,
                               std::optional<uid_t> user) {
    char errPath[] = "/tmp/touchscreen-service-err-XXXXXX";
    int errFd = mkstemp(errPath);
    mErrPath = errPath;
    ChildCommand command(argv, env);
    mPid = forkProgram(command, [&] {
        int nullFd = open("/dev/null", O_RDWR);
        dup2(nullFd, STDIN_FILENO);
        dup2(nullFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        // The groups must go first, because after setuid() the child no longer has the right to
        // change them.
        if (user && (setgroups(0, nullptr) != 0 || setgid(*user) != 0 || setuid(*user) != 0)) {
            _exit(126);
        }
        // Runs as the new user, who must therefore be able to enter the folder.
        if (chdir(cwd.c_str()) != 0) _exit(126);
    });
    close(errFd);
}

ServiceProcess::~ServiceProcess() {
    if (mPid > 0 && !mReaped) {
        kill(mPid, SIGKILL);
        waitpid(mPid, &mStatus, 0);
    }
    unlink(mErrPath.c_str());
}

std::string ServiceProcess::err() const {
    std::ifstream in(mErrPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ServiceProcess::exited() {
    // With WNOHANG, waitpid() returns 0 while the child still runs, so this never blocks.
    if (!mReaped && waitpid(mPid, &mStatus, WNOHANG) == mPid) mReaped = true;
    return mReaped;
}

bool ServiceProcess::waitForErr(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (err().find(text) != std::string::npos) return true;
        // Reads once more, as the child may have written the text and exited after the check
        // above.
        if (exited()) return err().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::optional<int> ServiceProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exited()) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The raw wait status, to be taken apart with WIFEXITED and its like.
    return mStatus;
}

int ServiceProcess::terminate() {
    if (!mReaped) {
        kill(mPid, SIGTERM);
        // Waits without a time limit until the child has ended.
        waitpid(mPid, &mStatus, 0);
        mReaped = true;
    }
    return mStatus;
}
