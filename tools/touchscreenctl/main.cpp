// touchscreenctl: a command-line host for the touchscreen HAL.
#include <android/log.h>
#include <dlfcn.h>
#include <stdint.h>  // before StrongPointer.h, which needs it
#include <unistd.h>
#include <utils/StrongPointer.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "CommandLine.h"
#include "Features.h"
#include "Simulation.h"

namespace {

using ::android::sp;
using touchscreenctl::Command;
using touchscreenctl::Feature;
using touchscreenctl::ITouchscreen;
using touchscreenctl::Options;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr char kFetchSymbol[] = "HIDL_FETCH_ITouchscreen";

using FetchFunction = ITouchscreen* (*)(const char* name);

void fail(const std::string& message) {
    (void)fprintf(stderr, "touchscreenctl: %s\n", message.c_str());
}

// strerror's buffer is shared, and the simulated panel's threads may be running.
std::string errnoText(int err) {
    char buf[128];
    return strerror_r(err, buf, sizeof(buf));
}

// As the passthrough loader does; the library stays loaded until exit, since
// the object it made may still be in use by then.
sp<ITouchscreen> loadHal(const std::string& library) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): only this thread uses the dynamic loader
        fail(std::string("cannot load the HAL: ") + dlerror());
        return nullptr;
    }
    auto fetch = reinterpret_cast<FetchFunction>(dlsym(handle, kFetchSymbol));
    if (fetch == nullptr) {
        fail(library + " has no " + kFetchSymbol);
        return nullptr;
    }
    sp<ITouchscreen> hal = fetch("default");
    if (hal == nullptr) fail(std::string(kFetchSymbol) + " returned no object");
    return hal;
}

int runCommand(ITouchscreen& hal, const Options& options) {
    switch (options.command) {
        case Command::kStatus: {
            bool ok = true;
            for (int i = 0; i < touchscreenctl::kFeatureCount; ++i) {
                ok = touchscreenctl::printFeature(hal, static_cast<Feature>(i)) && ok;
            }
            return ok ? 0 : kExitFailure;
        }
        case Command::kGet:
            return touchscreenctl::printFeature(hal, options.feature) ? 0 : kExitFailure;
        case Command::kSet: {
            std::string what = touchscreenctl::describeSetting(options.setting, options.value);
            if (!touchscreenctl::applySetting(hal, options.setting)) {
                fail("the HAL failed to set " + what);
                return kExitFailure;
            }
            printf("set %s\n", what.c_str());
            return 0;
        }
        case Command::kHelp:
            break;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Keeps each printed line in order with the HAL's log lines on stderr.
    (void)setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    std::string error;
    if (!touchscreenctl::parseCommandLine(argc, argv, &options, &error)) {
        fail(error + " (see --help)");
        return kExitUsage;
    }
    if (options.command == Command::kHelp) {
        (void)fputs(touchscreenctl::kHelpText, stdout);
        printf("\nDefault library: %s\n", TOUCHSCREENCTL_DEFAULT_LIBRARY);
        return 0;
    }
    if (options.quiet) __android_log_set_minimum_priority(ANDROID_LOG_SILENT);

    touchscreenctl::Simulation simulation;
    if (options.simulate) {
        std::string simError;
        if (!simulation.start(options.faults, &simError)) {
            fail(simError);
            return kExitFailure;
        }
        options.root = simulation.dir();
    }
    if (chdir(options.root.c_str()) != 0) {
        fail("cannot run in --root " + options.root + ": " + errnoText(errno));
        return kExitFailure;
    }
    std::string library = options.library.empty() ? TOUCHSCREENCTL_DEFAULT_LIBRARY : options.library;
    sp<ITouchscreen> hal = loadHal(library);
    if (hal == nullptr) return kExitFailure;
    int status = runCommand(*hal, options);
    (void)fflush(stdout);
    return status;
}
