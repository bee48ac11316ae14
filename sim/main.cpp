// touchscreen_panel: serves the simulated touch panel's nodes at DIR/proc
// until SIGINT, SIGTERM or SIGHUP, or with --control until its standard
// input ends.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FaultOption.h"
#include "PanelNodes.h"
#include "PanelServer.h"
#include "PanelSupervisor.h"
#include "SimulatedPanel.h"

namespace {

// Turns the command line into a directory, a list of faults and two flags, then runs the panel
// under a supervisor. main parses everything first, so a bad argument ends the program before
// signals are taken over or anything is mounted. It then hands superviseServer a callback to
// servePanel, which sets the panel up, starts it, announces the result and serves until told to
// stop. The exit status is 2 for a usage error and 1 for a panel that would not start; otherwise
// main returns what superviseServer gives it. The usage text is built in pieces because the node
// and fault lists are generated.
constexpr char kUsageFirst[] =
        "usage: touchscreen_panel [--fault FAULT]... [--control] [--as-created] [--] DIR\n"
        "\n";

constexpr char kUsageHead[] =
        "Prints \"ready DIR/proc\" once mounted; SIGINT, SIGTERM or SIGHUP unmounts\n"
        "DIR/proc, removes it and exits.\n"
        "\n"
        "  --fault FAULT  inject a fault (repeatable), one of:\n";

constexpr char kFaultIndent[] = "                   ";

constexpr char kUsageTail[] =
        "  --control      take commands on stdin, a line each, and answer each on\n"
        "                 stdout: fault FAULT, clear, text NODE, opens NODE, stop;\n"
        "                 the first line is \"ready DIR/proc\" or \"error WHY\", and the\n"
        "                 end of stdin stops the panel as a signal does\n"
        "  --as-created   the nodes start root:root 0600, as the driver creates them\n"
        "                 (a first boot); by default system:system 0660, as init's\n"
        "                 .rc lines leave them on a booted device\n"
        "  --help         this text\n"
        "  --             ends the options: what follows is DIR, even if it starts with -\n";

// "Serves the touch driver's N nodes ...", naming each, in lines of at most
// 80 columns.
std::string nodesParagraph() {
    constexpr size_t kNumbers = 10;
    static const char* const kCounts[kNumbers] = {"no",   "one", "two",   "three", "four",
                                                  "five", "six", "seven", "eight", "nine"};
    const size_t count = touchpanel::kNodeCount;
    // For a count of 10 or more, the temporary from to_string lives until this whole expression
    // ends, so its characters are copied before the pointer dies.
    std::string text =
            std::string("Serves the touch driver's ") +
            (count < kNumbers ? kCounts[count] : std::to_string(count).c_str()) +
            " nodes at DIR/proc through FUSE, so that a HAL running in DIR finds them at";
    for (size_t i = 0; i < count; ++i) {
        // Three nodes come out as " proc/A, proc/B and proc/C".
        const char* between = i == 0 ? " " : i + 1 == count ? " and " : ", ";
        text += between + std::string("proc/") +
                touchpanel::nodeName(static_cast<touchpanel::Node>(i));
    }
    text += ".";
    std::string wrapped;
    size_t lineStart = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        // The 1 is the space before the word: a line of 74 columns still takes a word of 5 (74 + 1
        // + 5 = 80), while one of 6 starts a new line. A word too long for any line stands alone,
        // with no empty line before it.
        if (wrapped.size() > lineStart && wrapped.size() - lineStart + 1 + (end - start) > 80) {
            wrapped += "\n";
            lineStart = wrapped.size();
        } else if (wrapped.size() > lineStart) {
            wrapped += " ";
        }
        wrapped += text.substr(start, end - start);
        // After the last word this is one past the text's size, which ends the loop.
        start = end + 1;
    }
    return wrapped + "\n";
}

int usageError(const std::string& message) {
    fprintf(stderr, "touchscreen_panel: %s (see --help)\n", message.c_str());
    return 2;
}

// A descriptor 0 to 2 closed at the start would go to the first file this
// program opens, and its answers or its input with it.
void openClosedStandardDescriptors() {
    // Going upwards matters: open returns the lowest free descriptor, so with the lower ones
    // filled it normally lands on fd itself and must then stay open.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // Read and write, since the same call stands in for input and for output: reads meet the
        // end at once, writes vanish.
        int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

// The serving process's work: mounts, says so, serves, unmounts.
int servePanel(const std::string& dir, const std::vector<touchpanel::Fault>& faults, bool control,
               bool asCreated) {
    touchpanel::SimulatedPanel panel(dir);
    // The starting modes and faults are set before the mount, so the first request already meets
    // them.
    if (asCreated) panel.startAsCreated();
    for (const touchpanel::Fault& fault : faults) panel.setFault(fault);
    std::string error;
    if (!panel.start(&error)) {
        if (control) {
            // A controlling program reads its answers from stdout, so the reason goes there in
            // place of the ready line.
            touchpanel::writeLine(STDOUT_FILENO, "error " + error);
        } else {
            fprintf(stderr, "touchscreen_panel: %s\n", error.c_str());
        }
        return 1;
    }
    // Written only after start succeeded, so whoever waits for this line can open the nodes at
    // once.
    touchpanel::writeLine(STDOUT_FILENO, "ready " + panel.mountPoint());
    touchpanel::serve(panel, control ? STDIN_FILENO : -1, STDOUT_FILENO);
    panel.stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    openClosedStandardDescriptors();
    std::vector<touchpanel::Fault> faults;
    std::string dir;
    bool control = false;
    bool asCreated = false;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (options && (arg == "--help" || arg == "-h")) {
            std::string usage = kUsageFirst + nodesParagraph() + kUsageHead +
                                touchpanel::faultHelp(kFaultIndent) + kUsageTail;
            fputs(usage.c_str(), stdout);
            return 0;
        }
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--fault") {
            if (i + 1 == argc) return usageError("--fault needs a FAULT");
            touchpanel::Fault fault;
            std::string error;
            // The next argument is taken as it stands, so "--fault --control" parses "--control"
            // as the fault.
            if (!touchpanel::parseFault(argv[++i], &fault, &error)) return usageError(error);
            faults.push_back(fault);
        } else if (options && arg == "--control") {
            control = true;
        } else if (options && arg == "--as-created") {
            asCreated = true;
        } else if (options && !arg.empty() && arg[0] == '-') {
            return usageError("unknown option '" + arg +
                              "'; options: --fault FAULT, --control, --as-created, --help, --");
        } else if (dir.empty()) {
            // An empty dir also means none given yet, so an empty argument leaves it unset and
            // ends in the missing DIR error.
            dir = arg;
        } else {
            return usageError("one DIR only, got '" + dir + "' and '" + arg + "'");
        }
    }
    if (dir.empty()) return usageError("missing DIR, the directory to mount proc/ in");

    // Before any thread or process starts, so that all have the signals blocked.
    touchpanel::takeOverSignals();
    // A server in a process group of its own would be stopped reading a terminal.
    bool keepGroup = control && isatty(STDIN_FILENO);
    // The callback may capture by reference because main's locals outlive this call.
    return touchpanel::superviseServer(dir + "/proc", keepGroup,
                                       [&] { return servePanel(dir, faults, control, asCreated); });
}
