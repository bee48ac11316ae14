// touchscreenctl: a command-line host for the touchscreen HAL.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>  // before StrongPointer.h, which needs it
#include <unistd.h>
#include <utils/StrongPointer.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "CommandLine.h"
#include "Commands.h"
#include "DefaultLibrary.h"
#include "HalLog.h"
#include "NodeVariables.h"
#include "ServiceBeside.h"
#include "ServiceConnection.h"
#ifndef TOUCHSCREENCTL_NO_SIMULATOR
#include "Simulation.h"
#endif

namespace {

using ::android::sp;
using ::android::hardware::hidl_string;
using touchscreenctl::Command;
using touchscreenctl::fail;
using touchscreenctl::ITouchscreen;
using touchscreenctl::Options;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr char kToolVersion[] = "1.1";
constexpr char kFetchSymbol[] = "HIDL_FETCH_ITouchscreen";

using FetchFunction =
        ::vendor::orvane::hardware::touchscreen::features::FactoryInterface* (*)(const char* name);

struct LoadedHal {
    sp<ITouchscreen> hal;
    std::string file;  // the file the loader took
};

// The signals that end the tool. It holds them off for a moment at most
// (doctor --write's round trips, the simulated panel's start and stop) and
// then puts the mask back as it found it, so a parent that left them blocked
// would keep them from ever ending it.
void unblockStopSignals() {
    sigset_t stop;
    sigemptyset(&stop);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&stop, signal);
    (void)pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
}

// As the passthrough loader does; the library stays loaded until exit, since
// the object it made may still be in use by then.
LoadedHal loadHal(const std::string& library) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): only this thread uses the dynamic loader
        fail(std::string("cannot load the HAL: ") + dlerror());
        return {};
    }
    void* symbol = dlsym(handle, kFetchSymbol);
    if (symbol == nullptr) {
        fail(library + " has no " + kFetchSymbol);
        return {};
    }
    LoadedHal loaded;
    Dl_info info = {};
    loaded.file = dladdr(symbol, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : library;
    touchscreenctl::findNodeVariables(handle);
    loaded.hal = ::vendor::orvane::hardware::touchscreen::features::asTableInterface(
            reinterpret_cast<FetchFunction>(symbol)("default"));
    if (loaded.hal == nullptr) fail(std::string(kFetchSymbol) + " returned no object");
    return loaded;
}

int printVersion(const LoadedHal& loaded) {
    std::string descriptor;
    loaded.hal->interfaceDescriptor([&](const hidl_string& text) { descriptor = text.c_str(); });
    printf("touchscreenctl %s\n", kToolVersion);
    printf("interface %s\n", descriptor.c_str());
    printf("library %s\n", loaded.file.c_str());
    return 0;
}

std::string startDirectory() {
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : ".";
}

// A descriptor of 0, 1 or 2 left closed by the caller is the next one any
// open gets: a node the HAL opens would take the log lines meant for
// stderr, a pipe to the simulated panel would be taken for stdin. /dev/null
// keeps each place. False when it cannot be opened.
bool fillClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free descriptor, so this one; a standard descriptor
        // stays open across exec.
        int null = open("/dev/null", O_RDWR);  // NOLINT(android-cloexec-open)
        if (null < 0) return false;
        if (null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    return true;
}

// A full disk or a closed pipe on stdout is a failure like any other.
// |done| says what took effect all the same, for the same line.
int finish(int status, const std::string& done = "") {
    std::string after = done.empty() ? "" : "; " + done;
    if (fflush(stdout) != 0) {
        fail("cannot write the output: " + touchscreenctl::describeErrno(errno) + after);
        return kExitFailure;
    }
    if (ferror(stdout) != 0) {
        // stdio keeps no errno for a write that failed earlier; the output
        // is lost already, so one more byte asks the descriptor why.
        bool failsAgain = write(STDOUT_FILENO, "\n", 1) < 0;
        fail(std::string("cannot write the output: ") +
             (failsAgain ? touchscreenctl::describeErrno(errno) : "an earlier write failed") +
             after);
        return kExitFailure;
    }
    // Log lines or failures lost on stderr: there is nowhere left to say so,
    // but the status does.
    if (ferror(stderr) != 0) return kExitFailure;
    return status;
}

// What a command that succeeded changed, should its output fail.
std::string tookEffect(const Options& options, int status) {
    if (options.command != Command::kSet || status != 0) return "";
    return "the setting took effect: " +
           touchscreenctl::describeSetting(options.setting, options.value);
}

// Every command but doctor, through the service manager as the framework
// calls the HAL.
int runThroughService(const Options& options) {
    std::string error;
    sp<ITouchscreen> hal = touchscreenctl::connectService(options.instance, &error);
    if (hal == nullptr) {
        fail(error);
        return kExitFailure;
    }
    int status = touchscreenctl::runCommand(*hal, options);
    return finish(status, tookEffect(options, status));
}

// doctor's table, then, with --service, the service's answers beside it.
int runDoctorBeside(ITouchscreen& library, const Options& options) {
    int status = touchscreenctl::runCommand(library, options);
    if (!options.service || options.json) return status;
    int beside = touchscreenctl::showServiceBeside(library, options.instance);
    return status != 0 ? status : beside;
}

int run(Options& options) {
#ifndef TOUCHSCREENCTL_NO_SIMULATOR
    touchscreenctl::Simulation simulation;
    // --version only loads the library: no panel to start.
    if (options.simulate && options.command != Command::kVersion) {
        std::string simError;
        if (options.asCreated) simulation.startAsCreated();
        if (!simulation.start(options.faults, &simError)) {
            fail(simError);
            return kExitFailure;
        }
        options.root = simulation.dir();
    }
#endif
    if (options.command != Command::kVersion && chdir(options.root.c_str()) != 0) {
        fail("cannot run in --root " + options.root + ": " + touchscreenctl::describeErrno(errno));
        return kExitFailure;
    }
    if (options.service && options.command != Command::kDoctor &&
        options.command != Command::kVersion) {
        return runThroughService(options);
    }
    std::string library = options.library.empty()
                                  ? touchscreenctl::defaultLibrary(TOUCHSCREENCTL_DEFAULT_LIBRARY)
                                  : options.library;
    LoadedHal loaded = loadHal(library);
    if (loaded.hal == nullptr) return kExitFailure;
    if (options.command == Command::kVersion) return finish(printVersion(loaded));
    if (options.command == Command::kDoctor) return finish(runDoctorBeside(*loaded.hal, options));
    int status = touchscreenctl::runCommand(*loaded.hal, options);
    return finish(status, tookEffect(options, status));
}

}  // namespace

int main(int argc, char** argv) {
    unblockStopSignals();
    if (!fillClosedStandardDescriptors()) {
        fail("cannot open /dev/null for a closed standard descriptor: " +
             touchscreenctl::describeErrno(errno));
        return kExitFailure;
    }
    // Keeps each printed line in order with the HAL's log lines on stderr.
    (void)setvbuf(stdout, nullptr, _IOLBF, 0);
    // A closed pipe then fails the write, which finish() reports.
    (void)signal(SIGPIPE, SIG_IGN);
    Options options;
    std::string error;
    if (!touchscreenctl::parseCommandLine(argc, argv, startDirectory(), &options, &error)) {
        fail(error + " (see --help)");
        return kExitUsage;
    }
    if (options.command == Command::kHelp) {
        (void)fputs(touchscreenctl::helpText().c_str(), stdout);
        printf("\nDefault library: %s\n",
               touchscreenctl::defaultLibrary(TOUCHSCREENCTL_DEFAULT_LIBRARY).c_str());
        return finish(0);
    }
    touchscreenctl::installHalLogger({options.quiet, options.verbose});
    // Before run() changes into --root (and before any thread starts).
    touchscreenctl::resolveManifestVariable(startDirectory());
    return run(options);
}
