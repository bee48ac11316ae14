/*
 * Waits in one poll loop on two sources, a signalfd for the stop signals and the control
 * descriptor for commands. Bytes read from control gather in a buffer until a newline completes a
 * command, and its answer goes out before the next is looked at. The signals have to be blocked
 * before serve runs, or they act on the process directly instead of showing up on the signalfd.
 */
#include "PanelServer.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

#include "PanelControl.h"

namespace touchpanel {

namespace {

sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// Answers every whole line in |pending|; false once the panel is to stop.
bool answerLines(SimulatedPanel& panel, std::string* pending, int answers) {
    size_t end;
    // One read may bring several commands or part of one: from "clear\ntext" this answers "clear"
    // and keeps "text" for the next read.
    while ((end = pending->find('\n')) != std::string::npos) {
        std::string command = pending->substr(0, end);
        pending->erase(0, end + 1);
        if (command == "stop") return false;
        if (!writeLine(answers, answerCommand(panel, command))) return false;
    }
    return true;
}

}  // namespace

void takeOverSignals() {
    sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

void serve(SimulatedPanel& panel, int control, int answers) {
    sigset_t signals = stopSignals();
    int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    // With the signals blocked and nothing to take them, only SIGKILL would
    // end this process: better not to serve at all.
    if (signalFd < 0) return;
    pollfd fds[] = {{signalFd, POLLIN, 0}, {control, POLLIN, 0}};
    nfds_t count = control >= 0 ? 2 : 1;
    std::string pending;
    while (true) {
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Tested before control, so a stop signal wins over commands already waiting.
        if (fds[0].revents != 0) break;
        if (fds[1].revents == 0) continue;
        char buf[4096];
        ssize_t got = read(control, buf, sizeof(buf));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending.append(buf, static_cast<size_t>(got));
        if (!answerLines(panel, &pending, answers)) break;
    }
    close(signalFd);
}

bool writeLine(int fd, const std::string& line) {
    std::string data = line + "\n";
    size_t done = 0;
    // A write may take part of the data: if 4 of 10 bytes go out, the next one starts at byte 4
    // with 6 left.
    while (done < data.size()) {
        ssize_t wrote = write(fd, data.data() + done, data.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

}  // namespace touchpanel
