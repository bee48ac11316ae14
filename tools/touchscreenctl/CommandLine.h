#pragma once

#ifndef TOUCHSCREENCTL_NO_SIMULATOR
#include <FaultOption.h>
#endif

#include <string>
#include <vector>

#include "Features.h"
#include "doctor/Restore.h"

namespace touchscreenctl {

enum class Command { kHelp, kVersion, kStatus, kGet, kSet, kDoctor, kRestore, kDebug };

struct Options {
    std::string library;  // empty: the default; otherwise absolute
    std::string root = "/";
    bool simulate = false;
    bool quiet = false;
    bool verbose = false;
    // With --service: the instance reached through the service manager.
    bool service = false;
    std::string instance = "default";
#ifndef TOUCHSCREENCTL_NO_SIMULATOR
    std::vector<touchpanel::Fault> faults;
#endif
    bool asCreated = false;  // --simulate's nodes as the driver creates them
    Command command = Command::kHelp;
    Feature feature = Feature::kDoubleGesture;
    Setting setting;
    std::string value;                   // as given, for messages
    bool json = false;                   // status, get, doctor
    bool write = false;                  // doctor
    std::string valueFile;               // set --file: where the value came from
    std::vector<RestoreEntry> restores;  // restore
    // debug's words, passed to the HAL as they are
    std::vector<std::string> debugOptions;
};

// The --help text, with the simulated panel's faults in the host build.
std::string helpText();

// Checks the whole command line before anything is loaded or touched. False
// with a one-line message in |error| that says what is wrong and what is
// accepted. A relative --library is made absolute against |cwd|, the
// directory the tool was started in.
bool parseCommandLine(int argc, char** argv, const std::string& cwd, Options* options,
                      std::string* error);

}  // namespace touchscreenctl
