// touchscreen_panel: serves the simulated touch panel's nodes at DIR/proc
// until SIGINT or SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FaultOption.h"
#include "SimulatedPanel.h"

namespace {

constexpr char kUsage[] =
        "usage: touchscreen_panel [--fault FAULT]... DIR\n"
        "\n"
        "Serves the touch driver's five nodes at DIR/proc through FUSE, so that a HAL\n"
        "running in DIR finds them at proc/gesture_control, proc/game_mode,\n"
        "proc/panel_direction, proc/support_pen and proc/edge_grid_zone.\n"
        "Prints \"ready DIR/proc\" once mounted; SIGINT or SIGTERM unmounts and exits.\n"
        "\n"
        "  --fault FAULT  NODE:absent           the node does not exist\n"
        "                 NODE:read-only        mode 0444: opens for writing fail (EACCES)\n"
        "                 NODE:write-only       mode 0222: opens for reading fail (EACCES)\n"
        "                 NODE:inaccessible     mode 0000: every open fails (EACCES)\n"
        "                 NODE:open=ERRNO       every open fails with ERRNO\n"
        "                 NODE:open-read=ERRNO  opens for reading only fail\n"
        "                 NODE:open-write=ERRNO opens that include writing fail\n"
        "                 NODE:read=ERRNO       reads fail\n"
        "                 NODE:write=ERRNO      writes fail\n"
        "                 NODE:text=TEXT        reads give TEXT, whatever was written\n"
        "                 ERRNO is a name (EIO, EREMOTEIO, ...) or a number 1-511\n"
        "  --help         this text\n";

int usageError(const std::string& message) {
    fprintf(stderr, "touchscreen_panel: %s (see --help)\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<touchpanel::Fault> faults;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--fault") {
            if (i + 1 == argc) return usageError("--fault needs a FAULT");
            touchpanel::Fault fault;
            std::string error;
            if (!touchpanel::parseFault(argv[++i], &fault, &error)) return usageError(error);
            faults.push_back(fault);
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option '" + arg + "'; options: --fault FAULT, --help");
        } else if (dir.empty()) {
            dir = arg;
        } else {
            return usageError("one DIR only, got '" + dir + "' and '" + arg + "'");
        }
    }
    if (dir.empty()) return usageError("missing DIR, the directory to mount proc/ in");

    // Blocked before any thread starts, so that only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    touchpanel::SimulatedPanel panel(dir);
    for (const touchpanel::Fault& fault : faults) panel.setFault(fault);
    std::string error;
    if (!panel.start(&error)) {
        fprintf(stderr, "touchscreen_panel: %s\n", error.c_str());
        return 1;
    }
    printf("ready %s\n", panel.mountPoint().c_str());
    fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    panel.stop();
    return 0;
}
