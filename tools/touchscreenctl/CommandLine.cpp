#include "CommandLine.h"

namespace touchscreenctl {

namespace {

constexpr char kCommands[] = "status, get FEATURE, set FEATURE VALUE";

bool parseFeature(const std::string& name, Feature* feature, std::string* error) {
    if (featureByName(name, feature)) return true;
    *error = "unknown feature '" + name + "'; features: " + kFeatureList;
    return false;
}

bool parseCommand(const std::vector<std::string>& words, Options* options, std::string* error) {
    if (words.empty()) {
        *error = std::string("missing command; commands: ") + kCommands;
        return false;
    }
    const std::string& command = words[0];
    size_t expected = 0;
    if (command == "status") {
        options->command = Command::kStatus;
        expected = 1;
    } else if (command == "get") {
        options->command = Command::kGet;
        expected = 2;
    } else if (command == "set") {
        options->command = Command::kSet;
        expected = 3;
    } else {
        *error = "unknown command '" + command + "'; commands: " + kCommands;
        return false;
    }
    bool named = options->command != Command::kStatus && words.size() > 1;
    if (named && !parseFeature(words[1], &options->feature, error)) return false;
    if (words.size() < expected) {
        if (words.size() == 1) {
            *error = "'" + command + "' needs a FEATURE; features: " + kFeatureList;
        } else {
            *error = "'set " + words[1] + "' needs a VALUE: " + valueSyntax(options->feature);
        }
        return false;
    }
    if (words.size() > expected) {
        *error = "unexpected '" + words[expected] + "' after '" + command +
                 "'; commands: " + kCommands;
        return false;
    }
    if (options->command != Command::kSet) return true;
    options->value = words[2];
    return parseSetting(options->feature, words[2], &options->setting, error);
}

}  // namespace

const char kHelpText[] =
        "usage: touchscreenctl [OPTIONS] COMMAND\n"
        "\n"
        "Loads the touchscreen HAL as the platform's passthrough loader does and calls it.\n"
        "\n"
        "Commands:\n"
        "  status                 every feature, in words and with the HAL's code\n"
        "  get FEATURE            one feature\n"
        "  set FEATURE VALUE      switch one feature\n"
        "\n"
        "Features and the values set takes:\n"
        "  double-gesture         on | off\n"
        "  big-palm               an integer (the driver takes 0 to 2)\n"
        "  edge-inhibition        an integer (the driver takes 0 to 3)\n"
        "  pen                    off | b | c   (get tells only on or off)\n"
        "  edge-grid-zone         any text, passed on unchanged\n"
        "Integers reach the HAL unchanged; they must fit in 32 bits.\n"
        "\n"
        "Options:\n"
        "  --library PATH         the HAL library (default: the one built with this tool)\n"
        "  --root DIR             run in DIR, against which the HAL's proc/... nodes\n"
        "                         resolve (default /, as on a device)\n"
        "  --simulate             run against a simulated touch panel in a fresh\n"
        "                         temporary directory, unmounted afterwards\n"
        "  --fault FAULT          with --simulate: NODE:absent or NODE:open|read|write=ERRNO,\n"
        "                         e.g. game_mode:write=EIO\n"
        "  -q, --quiet            hide the HAL's log lines (otherwise on stderr)\n"
        "  -h, --help             this text\n"
        "\n"
        "Exit status: 0 success, 1 the HAL reported a failure (or could not be loaded),\n"
        "2 the command line was wrong.\n";

bool parseCommandLine(int argc, char** argv, Options* options, std::string* error) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool takesValue = arg == "--library" || arg == "--root" || arg == "--fault";
        if (takesValue && i + 1 == argc) {
            *error = arg + " needs a value";
            return false;
        }
        if (arg == "-h" || arg == "--help") {
            options->command = Command::kHelp;
            return true;
        } else if (arg == "--library") {
            options->library = argv[++i];
        } else if (arg == "--root") {
            options->root = argv[++i];
        } else if (arg == "--simulate") {
            options->simulate = true;
        } else if (arg == "--fault") {
            touchpanel::Fault fault;
            if (!touchpanel::parseFault(argv[++i], &fault, error)) return false;
            options->faults.push_back(fault);
        } else if (arg == "-q" || arg == "--quiet") {
            options->quiet = true;
        } else if (words.empty() && arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option '" + arg +
                     "'; options: --library PATH, --root DIR, --simulate, --fault FAULT, -q, "
                     "--help";
            return false;
        } else {
            // After the command every word is its own, so a negative number
            // or a zone that starts with '-' passes.
            words.push_back(arg);
        }
    }
    if (!options->faults.empty() && !options->simulate) {
        *error = "--fault needs --simulate";
        return false;
    }
    if (options->simulate && options->root != "/") {
        *error = "--root and --simulate exclude each other";
        return false;
    }
    return parseCommand(words, options, error);
}

}  // namespace touchscreenctl
