#pragma once

#include <string>

#include "Checks.h"
#include "HalCalls.h"

// What the rehearsal is given: the files as the initramfs holds them.
struct Rehearsal {
    std::string module;      // touchscreen_nodes.ko
    std::string moduleArgs;  // its parameters, e.g. "refuse=panel_direction:3"
    std::string rc;          // the service's init script
    std::string cases;       // node-cases.txt
    std::string library;     // the implementation in its hw folder
    std::string service;
    std::string tool;  // touchscreenctl
};

// Steps 1 to 4 and 6, in order; each reports its checks. Step 5 and the
// driver's own checks are in DriverChecks.h.
void loadDriver(Checks& checks, const Rehearsal& r);
void deniedBeforeInit(Checks& checks, const Rehearsal& r, ITouchscreen& hal);
void applyInitLines(Checks& checks, const Rehearsal& r);
void serveAsSystem(Checks& checks, const Rehearsal& r, ITouchscreen& hal);
void unloadDriver(Checks& checks, ITouchscreen& hal);

// The library's service object, fetched as the passthrough loader does;
// null (with a failed check) when it cannot be.
::android::sp<ITouchscreen> loadLibrary(Checks& checks, const std::string& library);
