#include "PanelSupervisor.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "ProcessStat.h"

extern char** environ;

namespace touchpanel {

namespace {

using Clock = std::chrono::steady_clock;

// How long the server's helpers may take to end once it is gone; fusermount3
// needs a few milliseconds.
constexpr auto kHelperLimit = std::chrono::seconds(5);

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t watchedSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : kStopSignals) sigaddset(&signals, signal);
    sigaddset(&signals, SIGCHLD);
    return signals;
}

bool isStopSignal(int signal) {
    for (int stop : kStopSignals) {
        if (signal == stop) return true;
    }
    return false;
}

// In the child: to end with the supervisor, however that ends.
[[noreturn]] void runServer(pid_t supervisor, bool keepGroup, const sigset_t& savedMask,
                            const std::function<int()>& serve) {
    if (!keepGroup) setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The supervisor died before the line above: no one would stop this one.
    if (getppid() != supervisor) _exit(1);
    pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
    exit(serve());
}

// Whether a process of |group| still runs. Zombies do not count: the server's
// orphans go to init, which may take seconds to reap them, and kill(-group, 0)
// would find them all that time.
bool groupRuns(pid_t group) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return false;
    bool runs = false;
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        ProcessStat stat;
        if (readProcessStat(static_cast<pid_t>(atol(entry->d_name)), &stat) &&
            stat.group == group && stat.state != 'Z') {
            runs = true;
            break;
        }
    }
    closedir(proc);
    return runs;
}

// Waits for the server's |group| to have no process left: until then
// fusermount3 may still be making the mount, or hold the device open.
void waitForGroup(pid_t group) {
    auto deadline = Clock::now() + kHelperLimit;
    while (groupRuns(group) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Unmounts |mount| when it is a mount whose server is gone, and only then:
// a live mount there is someone else's.
void removeDeadMount(const std::string& mount) {
    struct stat st;
    if (stat(mount.c_str(), &st) == 0 || errno != ENOTCONN) return;
    if (umount2(mount.c_str(), MNT_DETACH) == 0) return;
    // Without the right to unmount, as any user's FUSE mount is removed.
    const char* argv[] = {"fusermount3", "-u", "-z", "--", mount.c_str(), nullptr};
    pid_t helper = -1;
    if (posix_spawnp(&helper, "fusermount3", nullptr, nullptr, const_cast<char**>(argv), environ) ==
        0) {
        waitpid(helper, nullptr, 0);
    }
}

// Waits for |server| to end, passing each stop signal on; its wait status.
int watch(pid_t server) {
    sigset_t signals = watchedSignals();
    while (true) {
        // SIGCHLD ends the wait at once; the timeout only makes a lost one harmless.
        timespec tick = {0, 100 * 1000 * 1000};
        int signal = sigtimedwait(&signals, nullptr, &tick);
        int status = 0;
        pid_t done = waitpid(server, &status, WNOHANG);
        if (done == server) return status;
        // No such child any more: nothing is left to wait for.
        if (done < 0 && errno != EINTR) return status;
        if (isStopSignal(signal)) kill(server, SIGTERM);
    }
}

}  // namespace

int superviseServer(const std::string& mount, bool keepGroup, const std::function<int()>& serve) {
    struct stat st;
    bool existed = lstat(mount.c_str(), &st) == 0;
    sigset_t signals = watchedSignals();
    sigset_t saved;
    pthread_sigmask(SIG_BLOCK, &signals, &saved);
    pid_t supervisor = getpid();
    pid_t server = fork();
    if (server == 0) runServer(supervisor, keepGroup, saved, serve);
    if (server < 0) {
        fprintf(stderr, "touchscreen_panel: cannot start the serving process: %s\n",
                strerror(errno));
        return 1;
    }
    // Also here, so that the group exists before anyone signals this one's.
    if (!keepGroup) setpgid(server, server);
    int status = watch(server);
    if (!WIFSIGNALED(status)) return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    // It could not unmount: that falls to this process.
    if (!keepGroup) waitForGroup(server);
    removeDeadMount(mount);
    if (!existed) rmdir(mount.c_str());
    const char* name = sigabbrev_np(WTERMSIG(status));
    fprintf(stderr, "touchscreen_panel: the serving process was killed by signal %d (SIG%s)\n",
            WTERMSIG(status), name != nullptr ? name : "?");
    return 1;
}

}  // namespace touchpanel
