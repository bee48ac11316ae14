/*
 * Runs the panel program as a child and talks to it over two pipes, with one answer line for each
 * command line. start forks the child, ties the pipes to its standard input and output and
 * succeeds only on the expected ready line. After that, faults and queries go through ask, which
 * pairs one write with one readLine. end closes the pipes and reaps the child; a pid_ below zero
 * means no panel is running, and ask then fails the test.
 */
#include "PanelProcess.h"

#include <PanelControl.h>
#include <PanelServer.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "ChildProcess.h"

namespace {

// How long a panel may take to end once told to; it needs a few milliseconds.
constexpr auto kStopLimit = std::chrono::seconds(10);

std::string exitText(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
    return "ended with wait status " + std::to_string(status);
}

// Waits for |pid| for up to |limit|; kills it when it takes longer.
int waitOrKill(pid_t pid, std::chrono::milliseconds limit, bool* killed) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    *killed = false;
    // waitpid gives 0 only while the child still runs, so an exit or an error leaves the loop.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            *killed = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status;
}

}  // namespace

PanelProcess::PanelProcess(std::string dir) : dir_(std::move(dir)), mount_(dir_ + "/proc") {}

PanelProcess::~PanelProcess() {
    stop();
}

bool PanelProcess::start(std::string* error) {
    // A panel that died must show as a failed write, not end this process.
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> command = commandFor(PANEL_PATH);
    command.insert(command.end(), {"--control", dir_});
    ChildCommand child(command);
    int toPanel[2];
    int fromPanel[2];
    // Close-on-exec keeps the pipe ends out of the started program. If it inherited the write end
    // of its own input, closing commands_ would never give it end of file. The dup2 copies below
    // lose the flag and so survive the exec.
    if (pipe2(toPanel, O_CLOEXEC) != 0) {
        *error = "cannot make a pipe: " + std::string(strerror(errno));
        return false;
    }
    if (pipe2(fromPanel, O_CLOEXEC) != 0) {
        *error = "cannot make a pipe: " + std::string(strerror(errno));
        close(toPanel[0]);
        close(toPanel[1]);
        return false;
    }
    pid_ = forkProgram(child, [&] {
        dup2(toPanel[0], STDIN_FILENO);
        dup2(fromPanel[1], STDOUT_FILENO);
    });
    // This process must drop its copy of the answer pipe's write end, or readLine would block
    // forever on a panel that died.
    close(toPanel[0]);
    close(fromPanel[1]);
    commands_ = toPanel[1];
    answers_ = fromPanel[0];
    if (pid_ < 0) {
        *error = "cannot fork: " + std::string(strerror(errno));
        // Both descriptors are already in the fields, so end can close them; with pid_ negative it
        // waits for nothing.
        bool killed = false;
        end(&killed);
        return false;
    }
    std::string line;
    if (readLine(&line) && line == "ready " + mount_) return true;
    bool killed = false;
    // The child is reaped before the message is built, since exitText needs its wait status.
    int status = end(&killed);
    if (line.rfind("error ", 0) == 0) {
        *error = line.substr(6);
    } else {
        *error = "touchscreen_panel said '" + line + "' and " + exitText(status) +
                 ", expected 'ready " + mount_ + "'";
    }
    return false;
}

void PanelProcess::stop() {
    if (pid_ < 0) return;
    bool killed = false;
    int status = end(&killed);
    EXPECT_FALSE(killed) << "touchscreen_panel did not end within 10 s of being told to";
    // A killed panel has already failed the check above, so its signal status is not reported a
    // second time.
    EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "touchscreen_panel " << exitText(status) << ", expected status 0";
}

int PanelProcess::end(bool* killed) {
    // The end of its input stops it as a signal would.
    close(commands_);
    int status = pid_ > 0 ? waitOrKill(pid_, kStopLimit, killed) : 0;
    // Closed only after the wait, so that a panel still writing while it shuts down does not meet
    // a broken pipe.
    close(answers_);
    pid_ = -1;
    commands_ = answers_ = -1;
    return status;
}

std::string PanelProcess::path(touchpanel::Node node) const {
    return mount_ + "/" + touchpanel::nodeName(node);
}

void PanelProcess::setFault(const touchpanel::Fault& fault) {
    ask("fault " + touchpanel::escapeLine(touchpanel::faultOption(fault)));
}

void PanelProcess::clearFaults() {
    ask("clear");
}

std::string PanelProcess::text(touchpanel::Node node) const {
    std::string text;
    std::string answer = ask(std::string("text ") + touchpanel::nodeName(node));
    EXPECT_TRUE(touchpanel::unescapeLine(answer, &text)) << "bad escape in '" << answer << "'";
    return text;
}

int PanelProcess::opens(touchpanel::Node node) const {
    // A failed ask returns "", which atoi turns into 0.
    return atoi(ask(std::string("opens ") + touchpanel::nodeName(node)).c_str());
}

std::string PanelProcess::ask(const std::string& command) const {
    // Held over both the write and the read, so that two threads cannot take each other's answers.
    std::lock_guard<std::mutex> guard(lock_);
    std::string answer;
    if (pid_ < 0 || !touchpanel::writeLine(commands_, command) || !readLine(&answer)) {
        ADD_FAILURE() << "touchscreen_panel is not running to answer '" << command << "'";
        return "";
    }
    if (answer == "ok") return "";
    if (answer.rfind("ok ", 0) == 0) return answer.substr(3);
    ADD_FAILURE() << "touchscreen_panel answered '" << answer << "' to '" << command
                  << "', expected 'ok'";
    return "";
}

bool PanelProcess::readLine(std::string* line) const {
    size_t end;
    while ((end = pending_.find('\n')) == std::string::npos) {
        char buf[4096];
        ssize_t got = read(answers_, buf, sizeof(buf));
        if (got < 0 && errno == EINTR) continue;
        // At end of file or on an error the unfinished text is still handed over, which lets start
        // quote what the panel last said.
        if (got <= 0) {
            *line = pending_;
            pending_.clear();
            return false;
        }
        pending_.append(buf, static_cast<size_t>(got));
    }
    *line = pending_.substr(0, end);
    // Bytes after the newline stay for the next call: "ok 3\nok" gives "ok 3" and leaves "ok"
    // pending.
    pending_.erase(0, end + 1);
    return true;
}
