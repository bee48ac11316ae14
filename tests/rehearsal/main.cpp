// The boot rehearsal, run as the initramfs's init under a real kernel: the
// reference driver's nodes as a device's first boot meets them, the init
// script's lines applied to them, the service, touchscreenctl and the
// library working on them as user system, and the driver's own contract
// (concurrent reads, bad input, a clean kernel log).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "DriverChecks.h"
#include "Steps.h"

namespace {

double uptime() {
    std::ifstream in("/proc/uptime");
    double seconds = 0;
    in >> seconds;
    return seconds;
}

bool option(int argc, char** argv, int* i, const char* name, std::string* value) {
    if (strcmp(argv[*i], name) != 0 || *i + 1 >= argc) return false;
    *value = argv[++*i];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Rehearsal r;
    for (int i = 1; i < argc; ++i) {
        if (!option(argc, argv, &i, "--module", &r.module) &&
            !option(argc, argv, &i, "--module-args", &r.moduleArgs) &&
            !option(argc, argv, &i, "--rc", &r.rc) && !option(argc, argv, &i, "--cases", &r.cases) &&
            !option(argc, argv, &i, "--library", &r.library) &&
            !option(argc, argv, &i, "--service", &r.service) &&
            !option(argc, argv, &i, "--tool", &r.tool)) {
            fprintf(stderr, "rehearsal: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    // The library's paths are relative: / makes them the device's /proc/...
    if (chdir("/") != 0) return 1;
    double start = uptime();
    // On a line of its own: the firmware leaves the console mid-line.
    printf("\nrehearsal: started %.2f s after the kernel booted\n", start);

    Checks checks;
    double stepStart = start;
    int current = 0;
    // Each step's time, for the README's figures and a slow boot's log.
    auto step = [&](int number) {
        double now = uptime();
        if (current > 0) printf("rehearsal: step %d took %.2f s\n", current, now - stepStart);
        stepStart = now;
        current = number;
        checks.step(number);
    };
    step(1);
    loadDriver(checks, r);
    step(2);
    ::android::sp<ITouchscreen> hal = loadLibrary(checks, r.library);
    if (hal != nullptr) deniedBeforeInit(checks, r, *hal);
    step(3);
    applyInitLines(checks, r);
    step(4);
    if (hal != nullptr) serveAsSystem(checks, r, *hal);
    step(5);
    readsSeeOneValue(checks);
    badInputIsRefused(checks);
    step(6);
    if (hal != nullptr) unloadDriver(checks, *hal);
    kernelLogIsClean(checks);
    step(0);

    printf("rehearsal: the checks took %.2f s\n", uptime() - start);
    checks.summary();
    return checks.failed() == 0 ? 0 : 1;
}
