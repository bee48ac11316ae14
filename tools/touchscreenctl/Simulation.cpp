#include "Simulation.h"

#include <PanelServer.h>
#include <SimulatedPanel.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "HalLog.h"

namespace touchscreenctl {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kStopSignalCount = sizeof(kStopSignals) / sizeof(kStopSignals[0]);

// What the stop-signal handler needs, where it can read it at any moment.
// Written only while the stop signals are blocked.
volatile sig_atomic_t gPanel = -1;
char gMount[PATH_MAX];
char gDir[PATH_MAX];
struct sigaction gPrevious[kStopSignalCount];
bool gInstalled[kStopSignalCount];

sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : kStopSignals) sigaddset(&signals, signal);
    return signals;
}

// Keeps the stop signals pending while the handler's state changes; the
// mask as it was comes back afterwards, so a caller's blocking holds.
class StopSignalsBlocked {
  public:
    StopSignalsBlocked() {
        sigset_t signals = stopSignals();
        pthread_sigmask(SIG_BLOCK, &signals, &saved_);
    }
    ~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

  private:
    sigset_t saved_;
};

// Async-signal-safe: the handler runs it too.
void stopPanelNow() {
    pid_t panel = gPanel;
    if (panel > 0) {
        kill(panel, SIGTERM);
        while (waitpid(panel, nullptr, 0) < 0 && errno == EINTR) {
        }
        gPanel = -1;
    }
    // The panel removes both; this is for one that died before it could.
    if (gMount[0] != '\0') rmdir(gMount);
    if (gDir[0] != '\0') rmdir(gDir);
}

void onStopSignal(int signal) {
    stopPanelNow();
    // Then the signal does what it would have done without this handler: it
    // stays pending until the handler returns and ends the process.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    (void)raise(signal);
}

void installHandlers() {
    for (size_t i = 0; i < kStopSignalCount; ++i) {
        sigaction(kStopSignals[i], nullptr, &gPrevious[i]);
        // Ignored when the tool started, as under nohup: it stays ignored.
        gInstalled[i] = gPrevious[i].sa_handler != SIG_IGN;
        if (!gInstalled[i]) continue;
        struct sigaction action = {};
        action.sa_handler = onStopSignal;
        action.sa_mask = stopSignals();
        sigaction(kStopSignals[i], &action, nullptr);
    }
}

void restoreHandlers() {
    for (size_t i = 0; i < kStopSignalCount; ++i) {
        if (gInstalled[i]) sigaction(kStopSignals[i], &gPrevious[i], nullptr);
        gInstalled[i] = false;
    }
}

// One line from |fd|, without its newline; what there was at its end.
std::string readLine(int fd) {
    std::string line;
    char c;
    while (true) {
        ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || c == '\n') return line;
        line += c;
    }
}

// A fresh directory under $TMPDIR (or /tmp), as an absolute path: the tool
// and the panel both change their working directories. Empty, with |error|
// set, when it cannot be made.
std::string makeTempDir(std::string* error) {
    const char* tmp = getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe): no thread sets it
    std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/touchscreenctl.XXXXXX";
    std::string made = pattern;
    if (mkdtemp(made.data()) == nullptr) {
        *error = "cannot make a temporary directory from " + pattern + ": " + describeErrno(errno);
        return "";
    }
    char* real = realpath(made.c_str(), nullptr);
    if (real == nullptr) {
        *error = "cannot resolve the temporary directory " + made + ": " + describeErrno(errno);
        rmdir(made.c_str());
        return "";
    }
    std::string dir = real;
    free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own buffer
    return dir;
}

// The forked child: makes the directory, serves the panel there until the
// tool's end of |control| closes or SIGTERM comes, then unmounts and removes
// the directory. It owns the directory from start to end, so that whenever
// the tool is killed there is either no directory yet or a child to remove it.
[[noreturn]] void servePanel(const std::vector<touchpanel::Fault>& faults, bool asCreated,
                             int control, int answers) {
    // Out of the tool's process group: a signal to the group, as Ctrl-C at a
    // terminal sends, reaches only the tool, which stops the panel in order.
    setpgid(0, 0);
    // The tool's output must end with the tool, not wait for this process.
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    // Still blocked from the tool's start; they stop serve from now on.
    touchpanel::takeOverSignals();
    std::string error;
    std::string dir = makeTempDir(&error);
    if (dir.empty()) {
        touchpanel::writeLine(answers, "error " + error);
        _exit(1);
    }
    if (chdir("/") != 0) _exit(1);
    touchpanel::SimulatedPanel panel(dir);
    if (asCreated) panel.startAsCreated();
    for (const touchpanel::Fault& fault : faults) panel.setFault(fault);
    if (!panel.start(&error)) {
        touchpanel::writeLine(answers, "error cannot start the simulated panel: " + error);
        rmdir(dir.c_str());
        _exit(1);
    }
    touchpanel::writeLine(answers, "ready " + panel.mountPoint());
    touchpanel::serve(panel, control, answers);
    panel.stop();
    rmdir(dir.c_str());
    // Nothing of the tool's, such as its buffered output, may run here.
    _exit(0);
}

}  // namespace

Simulation::Simulation() = default;

Simulation::~Simulation() {
    // Out of the directory first, so that this process does not hold it.
    if (chdir("/") != 0) {
        // Nothing to do about it; the directory goes all the same.
    }
    stop();
}

bool Simulation::start(const std::vector<touchpanel::Fault>& faults, std::string* error) {
    int answers = -1;
    {
        // Until the handler knows the child, a stop signal waits.
        StopSignalsBlocked blocked;
        answers = forkPanel(faults, error);
        if (answers < 0) return false;
        installHandlers();
    }
    std::string line = readLine(answers);
    close(answers);
    const std::string ready = "ready ";
    const std::string proc = "/proc";
    if (line.rfind(ready, 0) == 0 && line.size() > ready.size() + proc.size() &&
        line.compare(line.size() - proc.size(), proc.size(), proc) == 0) {
        StopSignalsBlocked blocked;
        dir_ = line.substr(ready.size(), line.size() - ready.size() - proc.size());
        // Only for a panel that dies before it can remove them itself.
        std::string mount = dir_ + proc;
        if (mount.size() < sizeof(gMount)) {
            memcpy(gDir, dir_.c_str(), dir_.size() + 1);
            memcpy(gMount, mount.c_str(), mount.size() + 1);
        }
        return true;
    }
    *error = line.rfind("error ", 0) == 0
                     ? line.substr(6)
                     : "cannot start the simulated panel: its process ended before it said "
                       "\"ready DIR/proc\"";
    stop();
    return false;
}

int Simulation::forkPanel(const std::vector<touchpanel::Fault>& faults, std::string* error) {
    int control[2];
    int answers[2];
    if (pipe2(control, O_CLOEXEC) != 0) {
        *error = "cannot start the simulated panel: no pipe: " + describeErrno(errno);
        return -1;
    }
    if (pipe2(answers, O_CLOEXEC) != 0) {
        *error = "cannot start the simulated panel: no pipe: " + describeErrno(errno);
        close(control[0]);
        close(control[1]);
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(control[1]);
        close(answers[0]);
        servePanel(faults, asCreated_, control[0], answers[1]);
    }
    close(control[0]);
    close(answers[1]);
    if (pid < 0) {
        *error = "cannot start the simulated panel: cannot fork: " + describeErrno(errno);
        close(control[1]);
        close(answers[0]);
        return -1;
    }
    panel_ = pid;
    gPanel = pid;
    control_ = control[1];
    return answers[0];
}

void Simulation::stop() {
    StopSignalsBlocked blocked;
    stopPanelNow();
    if (control_ >= 0) close(control_);
    control_ = -1;
    panel_ = -1;
    gDir[0] = gMount[0] = '\0';
    restoreHandlers();
}

}  // namespace touchscreenctl
