/*
 * Turns argv into an Options, or into an error text with a false return, and builds the help text.
 * parseCommandLine() first consumes the tool's own options, which stand before the command, mostly
 * through a table of small functions that each fill in one part of Options. It then checks which
 * options exclude each other, makes the library path absolute and hands the remaining words to
 * parseCommand(). That looks the command up in a second table, separates its options from its
 * words, checks their number and parses the feature and value. A request for help ends the parsing
 * at once, so nothing after it is checked.
 */
#include "CommandLine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Escape.h"
#include "HalLog.h"
#include "doctor/SavedTexts.h"

namespace touchscreenctl {

namespace {

// Used in error messages alone; the parser goes by kCommandTable. A new command has to be added to
// both, and to kHelpText.
constexpr char kCommands[] =
        "status, get FEATURE, set FEATURE VALUE, set FEATURE --file FILE, doctor, restore "
        "NODE=TEXT..., debug [OPTION...]";
constexpr char kToolOptions[] =
        "--library PATH, --root DIR, --simulate, --as-created, --fault FAULT, --service "
        "[INSTANCE], -q, -v, --version, --help";
#ifdef TOUCHSCREENCTL_NO_SIMULATOR
// Starts with a space because it is appended directly to the option's name.
constexpr char kHostOnly[] = " needs the simulated panel, which only the host build has";
#endif

using ApplyOption = bool (*)(Options* options, const std::string& value, std::string* error);

// One row of the option table. |apply| gets an empty value when takesValue is false, and has to
// set |error| when it returns false.
struct ToolOption {
    const char* shortName;  // or nullptr
    const char* longName;
    bool takesValue;
    ApplyOption apply;
};

bool setLibrary(Options* options, const std::string& value, std::string* error) {
    // An empty library stands for "not given" in parseCommandLine(), so an empty PATH is refused
    // here rather than silently ignored. A relative PATH is stored as it is and made absolute once
    // the options are read.
    if (value.empty()) {
        *error = "--library needs a path, not an empty text";
        return false;
    }
    options->library = value;
    return true;
}

bool setRoot(Options* options, const std::string& value, std::string* error) {
    if (value.empty()) {
        *error = "--root needs a directory, not an empty text";
        return false;
    }
    // The form doctor --write prints a root in, so that its restore command
    // reaches the same folder whatever bytes the name holds.
    if (!unescape(value, &options->root)) {
        *error = "--root takes the tool's escapes (\\n, \\\\, \\\", \\xHH): write a backslash "
                 "as \\\\";
        return false;
    }
    return true;
}

// A build without the simulator keeps this option in the table and refuses it here, so the user
// reads the reason instead of "unknown option". The same holds for --fault and --as-created.
bool setSimulate(Options* options, const std::string& /*value*/, std::string* error) {
#ifdef TOUCHSCREENCTL_NO_SIMULATOR
    (void)options;
    *error = std::string("--simulate") + kHostOnly;
    return false;
#else
    options->simulate = true;
    (void)error;
    return true;
#endif
}

bool addFault(Options* options, const std::string& value, std::string* error) {
#ifdef TOUCHSCREENCTL_NO_SIMULATOR
    (void)options;
    (void)value;
    *error = std::string("--fault") + kHostOnly;
    return false;
#else
    touchpanel::Fault fault;
    if (!touchpanel::parseFault(value, &fault, error)) return false;
    // Repeated --fault options add up, in the order given. Whether --simulate is there too is
    // checked later, so either may come first.
    options->faults.push_back(fault);
    return true;
#endif
}

bool setAsCreated(Options* options, const std::string& /*value*/, std::string* error) {
#ifdef TOUCHSCREENCTL_NO_SIMULATOR
    (void)options;
    *error = std::string("--as-created") + kHostOnly;
    return false;
#else
    (void)error;
    options->asCreated = true;
    return true;
#endif
}

bool setQuiet(Options* options, const std::string& /*value*/, std::string* /*error*/) {
    options->quiet = true;
    return true;
}

bool setVerbose(Options* options, const std::string& /*value*/, std::string* /*error*/) {
    options->verbose = true;
    return true;
}

bool setVersion(Options* options, const std::string& /*value*/, std::string* /*error*/) {
    // Only selects the command and lets the parsing go on, so a --library after --version still
    // counts. parseCommandLine() then refuses any word left over.
    options->command = Command::kVersion;
    return true;
}

// --service and the help options are missing here on purpose: the first has an optional value,
// which takesValue cannot express, and the second ends the parsing. parseCommandLine() handles
// both itself.
constexpr ToolOption kToolOptionTable[] = {
        {nullptr, "--library", true, setLibrary},    {nullptr, "--root", true, setRoot},
        {nullptr, "--simulate", false, setSimulate}, {nullptr, "--fault", true, addFault},
        {"-q", "--quiet", false, setQuiet},          {"-v", "--verbose", false, setVerbose},
        {nullptr, "--version", false, setVersion},   {nullptr, "--as-created", false, setAsCreated},
};

bool isHelp(const std::string& arg) {
    return arg == "-h" || arg == "--help";
}

// Matches whole words, so "--root=DIR" is not found; the value has to be the next word. The result
// points into the static table and stays valid.
const ToolOption* findToolOption(const std::string& arg) {
    for (const ToolOption& option : kToolOptionTable) {
        if (arg == option.longName || (option.shortName != nullptr && arg == option.shortName)) {
            return &option;
        }
    }
    return nullptr;
}

// "-qv" is "-q -v": the short options that take no value may share a dash.
// Empty when |arg| is no such bundle.
std::vector<std::string> unbundled(const std::string& arg) {
    // A two-character word such as "-q" is no bundle. parseCommandLine() relies on this: it puts
    // the single options back into the list and reads them again, which would never end if "-q"
    // unbundled to itself.
    if (arg.size() <= 2 || arg[0] != '-' || arg[1] == '-') return {};
    std::vector<std::string> single;
    for (size_t k = 1; k < arg.size(); ++k) {
        std::string one = {'-', arg[k]};
        const ToolOption* option = findToolOption(one);
        // One letter that does not fit rejects the whole word, so "-qx" is later reported as the
        // unknown option '-qx' and -q is not applied. An option with a value is refused because
        // the bundle has no place for it.
        if (!isHelp(one) && (option == nullptr || option->takesValue)) return {};
        single.push_back(one);
    }
    return single;
}

// One row per command, which drives both the parsing and the error messages.
struct CommandInfo {
    const char* name;
    Command command;
    size_t words;         // the command's own words, the command included
    const char* options;  // what it takes after it, for messages, or nullptr
    bool takesJson;
    bool takesWrite;
};

// |words| is an exact count for status, get, set and doctor: "set FEATURE VALUE" is 3. For restore
// it is a minimum, as any number of NODE=TEXT words may follow, and debug's arguments never reach
// the count.
constexpr CommandInfo kCommandTable[] = {
        {"status", Command::kStatus, 1, "--json", true, false},
        {"get", Command::kGet, 2, "--json", true, false},
        {"set", Command::kSet, 3, nullptr, false, false},
        {"doctor", Command::kDoctor, 1, "--json, --write", true, true},
        {"debug", Command::kDebug, 1, nullptr, false, false},
        {"restore", Command::kRestore, 2, nullptr, false, false},
};

// takeService() uses this as well, to tell a command from an instance name, so a new command's
// name can no longer follow --service as an INSTANCE.
const CommandInfo* findCommand(const std::string& name) {
    for (const CommandInfo& info : kCommandTable) {
        if (name == info.name) return &info;
    }
    return nullptr;
}

bool parseFeature(const std::string& name, Feature* feature, std::string* error) {
    if (featureByName(name, feature)) return true;
    *error = "unknown feature '" + name + "'; features: " + featureList();
    return false;
}

// A command's own options come after it, up to a "--"; a command that takes a
// VALUE takes any word as it, so a negative number or a zone "-q" passes.
// --help asks for the help wherever an option may stand.
bool splitCommandWords(const CommandInfo& info, const std::vector<std::string>& args,
                       Options* options, std::vector<std::string>* words, std::string* error) {
    // Once set, no word is read as an option any more, and a second "--" is an ordinary word:
    // after "set FEATURE --" the value may itself be "--".
    bool optionsEnded = false;
    // Every word after debug is the HAL's, -h and --help included.
    if (info.command == Command::kDebug) {
        options->debugOptions = args;
        return true;
    }
    for (const std::string& arg : args) {
        // |words| already holds the command, so two entries mean that set has its FEATURE and the
        // next word is the VALUE. In "set FEATURE -h" the -h is therefore a value, while in "set
        // -h" it asks for help.
        bool valueNext = info.command == Command::kSet && words->size() >= 2;
        // --file counts only directly after the FEATURE, and once. In "set FEATURE --file --file"
        // the second one is the name of the file.
        bool fileNext = valueNext && words->size() == 2 && options->valueFile.empty();
        if (!optionsEnded && fileNext && arg == "--file") {
            // The "-" is a mark that a file was asked for. The name itself lands in |words| as the
            // third word, where parseCommand() picks it up; if it is missing, the word count
            // reports a missing VALUE.
            options->valueFile = "-";  // named by the next word
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && !valueNext && isHelp(arg)) {
            // Replaces the command that parseCommand() has just set, which is how that function
            // learns to stop without checking the words.
            options->command = Command::kHelp;
            return true;
        } else if (!optionsEnded && info.takesJson && arg == "--json") {
            options->json = true;
        } else if (!optionsEnded && info.takesWrite && arg == "--write") {
            options->write = true;
        } else if (!optionsEnded && info.command != Command::kSet &&
                   info.command != Command::kRestore && arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option '" + arg + "' for '" + info.name +
                     "'; its options: " + (info.options != nullptr ? info.options : "none") +
                     " (the tool's options come before the command)";
            return false;
        } else {
            // A lone "-" also ends up here, since the branch above wants more than one character.
            // For set, so does a word with a leading dash, which makes a mistyped option of set a
            // feature name or a value.
            words->push_back(arg);
        }
    }
    return true;
}

// A value of any length and any bytes but a zero: a zone over the argument
// list's limit (128 KiB a word) comes from a file, or stdin for "-".
bool readValueFile(const std::string& path, Options* options, std::string* error) {
    std::string* value = &options->value;
    // "-" is stdin, so a file of that name has to be given as "./-".
    int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot read the value from " + path + ": " + describeErrno(errno);
        return false;
    }
    // parseCommand() has already stored the file's name in the value; without this the bytes would
    // be appended to it.
    value->clear();
    char buf[4096];
    ssize_t count = 0;
    while ((count = read(fd, buf, sizeof(buf))) > 0) value->append(buf, static_cast<size_t>(count));
    // Saved before close(), which may overwrite errno.
    int err = errno;
    if (fd != STDIN_FILENO) close(fd);
    // A count of 0 is the end of the file, and an empty file gives an empty value. Nothing is
    // trimmed here, so a final newline is still part of the value when parseSetting() gets it.
    if (count < 0) {
        *error = "cannot read the value from " + path + ": " + describeErrno(err);
        return false;
    }
    return true;
}

bool parseRestore(const std::vector<std::string>& words, Options* options, std::string* error) {
    // Starts at 1 because words[0] is the command. Entries keep the order of the command line, and
    // duplicates are not merged here.
    for (size_t i = 1; i < words.size(); ++i) {
        RestoreEntry entry;
        if (!parseRestoreWord(words[i], &entry, error)) return false;
        options->restores.push_back(entry);
    }
    return true;
}

bool parseCommand(const std::vector<std::string>& args, Options* options, std::string* error) {
    if (args.empty()) {
        *error = std::string("missing command; commands: ") + kCommands;
        return false;
    }
    const CommandInfo* info = findCommand(args[0]);
    if (info == nullptr) {
        *error = "unknown command '" + args[0] + "'; commands: " + kCommands;
        return false;
    }
    // Has to come before splitCommandWords(), which may change the command to kHelp.
    options->command = info->command;
    // The command goes in first, so that the size can be compared with CommandInfo::words, which
    // counts it.
    std::vector<std::string> words = {args[0]};
    if (!splitCommandWords(*info, {args.begin() + 1, args.end()}, options, &words, error)) {
        return false;
    }
    if (options->command == Command::kHelp) return true;
    const std::string& command = words[0];
    if (options->command == Command::kRestore) {
        if (words.size() < 2) {
            *error = "'restore' needs NODE=TEXT words, as doctor --write prints them";
            return false;
        }
        return parseRestore(words, options, error);
    }
    // The feature is parsed before the words are counted: "set" with an unknown name reports the
    // name rather than the missing VALUE, and the message for a missing VALUE can rely on
    // options->feature. Commands of one word skip this, so an extra word after status is reported
    // as unexpected.
    bool named = info->words > 1 && words.size() > 1;
    if (named && !parseFeature(words[1], &options->feature, error)) return false;
    if (words.size() < info->words) {
        // A single word means that get or set lacks its FEATURE. Otherwise two words are there and
        // three are needed, which fits set alone.
        if (words.size() == 1) {
            *error = "'" + command + "' needs a FEATURE; features: " + featureList();
        } else {
            *error = "'set " + words[1] + "' needs a VALUE: " + valueSyntax(options->feature);
        }
        return false;
    }
    // More than three words are at hand, so words[3] exists. An unquoted value with spaces is the
    // likely cause, and the message shows how to quote it.
    if (words.size() > info->words && options->command == Command::kSet) {
        *error = "'set " + words[1] + "' takes one VALUE, not '" + words[2] + "' and '" + words[3] +
                 "'; quote a value with spaces: set " + words[1] + " '" + words[2] + " " +
                 words[3] + "'";
        return false;
    }
    if (words.size() > info->words) {
        *error = "unexpected '" + words[info->words] + "' after '" + command +
                 "'; commands: " + kCommands;
        return false;
    }
    if (options->command != Command::kSet) return true;
    // With --file this is the file's name for now, and readValueFile() replaces it with the
    // contents before the value is parsed.
    options->value = words[2];
    if (!options->valueFile.empty()) {
        options->valueFile = words[2];
        if (!readValueFile(words[2], options, error)) return false;
    }
    return parseSetting(options->feature, options->value, &options->setting, error);
}

// --service takes the next word as its INSTANCE unless it is an option or
// a command.
void takeService(const std::vector<std::string>& args, size_t* i, Options* options) {
    // |i| already points past --service. "--service status" leaves status as the command and
    // options->instance untouched, while "--service foo status" takes foo and moves |i| on to
    // status.
    options->service = true;
    if (*i < args.size() && !args[*i].empty() && args[*i][0] != '-' &&
        findCommand(args[*i]) == nullptr) {
        options->instance = args[(*i)++];
    }
}

// Runs after all tool options are read, so the order in which they were given does not matter.
bool checkCombination(const Options& options, std::string* error) {
#ifndef TOUCHSCREENCTL_NO_SIMULATOR
    if (!options.faults.empty() && !options.simulate) {
        *error = "--fault needs --simulate";
        return false;
    }
#endif
    if (options.service && options.simulate) {
        *error = "--service and --simulate exclude each other: the service reads the nodes of "
                 "its own working directory";
        return false;
    }
    if (options.asCreated && !options.simulate) {
        *error = "--as-created needs --simulate";
        return false;
    }
    // A root of "/" is taken as "no --root given", so "--root / --simulate" passes.
    if (options.simulate && options.root != "/") {
        *error = "--root and --simulate exclude each other";
        return false;
    }
    return true;
}

}  // namespace

// Ends with the heading of the feature list, because helpText() puts the lines of featureHelp()
// right after it. The descriptions start at column 25, counted from 0, which featureHelp() has to
// match.
constexpr char kHelpText[] =
        "usage: touchscreenctl [OPTIONS] COMMAND [COMMAND OPTIONS]\n"
        "\n"
        "Loads the touchscreen HAL as the platform's passthrough loader does and calls it.\n"
        "\n"
        "Commands:\n"
        "  status [--json]        every feature, in words and with the HAL's code\n"
        "  get FEATURE [--json]   one feature\n"
        "  set FEATURE VALUE      switch one feature\n"
        "  set FEATURE --file FILE\n"
        "                         the VALUE is FILE's bytes (- for stdin), for a long zone\n"
        "  restore NODE=TEXT...   put nodes back to the texts that doctor --write printed\n"
        "                         before its first write\n"
        "  doctor [--json] [--write]\n"
        "                         check each node as the service would use it: kind,\n"
        "                         owner, mode, SELinux label, text; with --write also set\n"
        "                         each documented value and restore the node afterwards\n"
        "  debug [OPTION...]      the HAL's own dump, as lshal debug shows it: each\n"
        "                         node's text and the getter's answer; debug --help\n"
        "                         gives the HAL's options\n"
        "  -- ends the options: set edge-grid-zone -- -q sets the zone to -q.\n"
        "\n"
        "Features and the values set takes:\n";

// Follows the generated feature lines, so it opens with a remark on their values.
constexpr char kHelpAfterFeatures[] =
        "Integers reach the HAL unchanged; they must fit in 32 bits.\n"
        "\n"
        "Options (before the command):\n"
        "  --library PATH         the HAL library (default: see below); a relative\n"
        "                         PATH is taken from the directory the tool runs in\n"
        "  --root DIR             run in DIR, against which the HAL's proc/... nodes\n"
        "                         resolve (default /, as on a device); DIR takes the\n"
        "                         tool's escapes (\\n, \\\\, \\\", \\xHH), as restore\n"
        "                         commands print it\n"
        "  --simulate             run against a simulated touch panel in a fresh\n"
        "                         temporary directory, unmounted afterwards (host only)\n"
        "  --fault FAULT          with --simulate, repeatable: a fault of the simulated\n"
        "                         panel's (host only)\n"
        "  --service [INSTANCE]   go through the service manager, as the framework does\n"
        "                         (hwbinder on a device; INSTANCE: default); doctor\n"
        "                         still checks the nodes itself and adds what the\n"
        "                         service's getters say. Without it, the default, the\n"
        "                         tool loads the library into its own process\n"
        "  --as-created           with --simulate: the nodes start root:root 0600, as the\n"
        "                         driver creates them (a first boot); by default they\n"
        "                         start system:system 0660, as a booted device has\n"
        "                         them (host only)\n"
        "  -q, --quiet            hide the HAL's log lines (otherwise on stderr); a\n"
        "                         failure still says why\n"
        "  -v, --verbose          the log lines with time, pid and tid\n"
        "  --version              the tool, the interface and the library it loads\n"
        "  -h, --help             this text\n"
        "\n"
        "Exit status: 0 success (doctor: every node usable), 1 the HAL reported a failure,\n"
        "could not be loaded, or doctor found something, 2 the command line was wrong.\n";

namespace {

using ::vendor::orvane::hardware::touchscreen::features::FeatureKind;
using ::vendor::orvane::hardware::touchscreen::features::FeatureRow;
using ::vendor::orvane::hardware::touchscreen::features::kFeatureRows;

// What `set` takes, in the help's words.
std::string helpValues(const FeatureRow& row) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added. The return after the switch covers values outside the enum.
    switch (row.kind) {
        case FeatureKind::kOnOffText:
            return "on | off";
        case FeatureKind::kStates:
            return "an integer (the driver takes 0 to " + std::to_string(row.highest) + ")";
        case FeatureKind::kPen:
            return "off | b | c   (get tells only on or off)";
        case FeatureKind::kText:
            return "any text, passed on unchanged";
    }
    return "";
}

std::string featureHelp() {
    // The width of name and padding together; with the two leading spaces the values start at
    // column 25. A name of 14 characters gets 9 spaces. The min() leaves at least one space after
    // a name of 22 or more and keeps the unsigned subtraction from wrapping.
    constexpr size_t kNameColumn = 23;
    std::string text;
    for (const FeatureRow& row : kFeatureRows) {
        std::string name = row.name;
        text += "  " + name +
                std::string(kNameColumn - std::min(name.size(), kNameColumn - 1), ' ') +
                helpValues(row) + "\n";
    }
    return text;
}

}  // namespace

std::string helpText() {
    std::string text = kHelpText + featureHelp() + kHelpAfterFeatures;
#ifdef TOUCHSCREENCTL_NO_SIMULATOR
    return text;
#else
    // The fault list comes from the simulator's own code, which a build without the simulator does
    // not call.
    return text + "\nFaults (--fault FAULT):\n" + touchpanel::faultHelp("  ");
#endif
}

bool parseCommandLine(int argc, char** argv, const std::string& cwd, Options* options,
                      std::string* error) {
    // Skips the program's name, so argc must be at least 1.
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    // The first word that does not start with a dash ends the tool's options and is the command.
    // An empty word or a lone "-" ends them too, and is then reported as an unknown command.
    while (i < args.size() && args[i].size() > 1 && args[i][0] == '-') {
        std::string arg = args[i++];
        if (arg == "--") break;
        if (isHelp(arg)) {
            options->command = Command::kHelp;
            return true;
        }
        std::vector<std::string> single = unbundled(arg);
        // Stepping |i| back makes the loop read the replacements next: "-qv status" has |i| at 1,
        // goes back to 0, and the list becomes "-q", "-v", "status".
        if (!single.empty()) {
            // The bundle's options take its place, and are read next.
            auto at = args.begin() + static_cast<long>(--i);
            args.insert(args.erase(at), single.begin(), single.end());
            continue;
        }
        if (arg == "--service") {
            takeService(args, &i, options);
            continue;
        }
        const ToolOption* option = findToolOption(arg);
        if (option == nullptr) {
            *error = "unknown option '" + arg + "'; options: " + kToolOptions;
            return false;
        }
        // Only a missing word is an error. The next word is the value whatever it looks like, so
        // "--root --simulate" names a directory called "--simulate".
        if (option->takesValue && i == args.size()) {
            *error = arg + " needs a value";
            return false;
        }
        std::string value = option->takesValue ? args[i++] : "";
        if (!option->apply(options, value, error)) return false;
    }
    if (!checkCombination(*options, error)) return false;
    // The tool may run in another directory than the one it was started from, as with --root,
    // where a relative path would point elsewhere. With a |cwd| of "/data/t", "hal.so" becomes
    // "/data/t/hal.so".
    if (!options->library.empty() && options->library[0] != '/') {
        options->library = cwd + "/" + options->library;
    }
    // |i| stands on the command here, just past a "--" if there was one, or at the end if no word
    // is left; parseCommand() reports the empty list.
    std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());
    if (options->command == Command::kVersion) {
        if (rest.empty()) return true;
        *error = "unexpected '" + rest[0] + "' after --version";
        return false;
    }
    return parseCommand(rest, options, error);
}

}  // namespace touchscreenctl
