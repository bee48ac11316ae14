#include "FaultOption.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace touchpanel {

namespace {

// What follows the fault's word, after an '='.
enum class Takes { kNothing, kErrno, kText };

struct FaultWord {
    const char* word;
    FaultPoint point;
    Takes takes;
    const char* help;
};

constexpr FaultWord kFaultWords[] = {
        {"absent", FaultPoint::kAbsent, Takes::kNothing, "the node does not exist"},
        {"read-only", FaultPoint::kReadOnly, Takes::kNothing,
         "mode 0444: opens for writing fail (EACCES)"},
        {"write-only", FaultPoint::kWriteOnly, Takes::kNothing,
         "mode 0222: opens for reading fail (EACCES)"},
        {"inaccessible", FaultPoint::kInaccessible, Takes::kNothing,
         "mode 0000: every open fails (EACCES)"},
        {"open", FaultPoint::kOpen, Takes::kErrno, "every open fails with ERRNO"},
        {"open-read", FaultPoint::kOpenRead, Takes::kErrno, "opens for reading only fail"},
        {"open-write", FaultPoint::kOpenWrite, Takes::kErrno, "opens that include writing fail"},
        {"read", FaultPoint::kRead, Takes::kErrno, "reads fail"},
        {"write", FaultPoint::kWrite, Takes::kErrno, "writes fail"},
        {"text", FaultPoint::kText, Takes::kText, "reads give TEXT, whatever was written"},
        {"stall", FaultPoint::kStall, Takes::kNothing,
         "writes are never answered until the caller is interrupted (EINTR)"},
        {"hang", FaultPoint::kHang, Takes::kNothing,
         "reads and writes are never answered, whatever signal but SIGKILL the caller gets"},
};

// What a word takes after its '=', as the usage texts write it.
const char* takesName(Takes takes) {
    switch (takes) {
        case Takes::kNothing:
            return "";
        case Takes::kErrno:
            return "ERRNO";
        case Takes::kText:
            return "TEXT";
    }
    return "";
}

// "open|open-read|..." for the words that take |takes|.
std::string wordsTaking(Takes takes) {
    std::string words;
    for (const FaultWord& entry : kFaultWords) {
        if (entry.takes == takes) words += std::string(words.empty() ? "" : "|") + entry.word;
    }
    return words;
}

std::string nodeNames() {
    std::string names;
    for (size_t i = 0; i < kNodeCount; ++i) {
        names += std::string(i == 0 ? "" : ", ") + nodeName(static_cast<Node>(i));
    }
    return names;
}

// The kernel passes a file system's errno on only below 512.
constexpr int kErrnoLimit = 512;

// The C library names each number once; these are its other names for the
// same numbers.
struct ErrnoAlias {
    const char* name;
    int value;
};

constexpr ErrnoAlias kErrnoAliases[] = {
        {"EWOULDBLOCK", EWOULDBLOCK},
        {"EDEADLOCK", EDEADLOCK},
        {"ENOTSUP", ENOTSUP},
};

// Tries each number's name in turn, since the library call maps only from number to name. Leaves
// |err| as it was when no name fits.
bool errnoByName(const std::string& name, int* err) {
    for (int value = 1; value < kErrnoLimit; ++value) {
        const char* known = strerrorname_np(value);
        if (known != nullptr && name == known) {
            *err = value;
            return true;
        }
    }
    for (const ErrnoAlias& alias : kErrnoAliases) {
        if (name == alias.name) {
            *err = alias.value;
            return true;
        }
    }
    return false;
}

bool parseErrno(const std::string& text, int* err) {
    if (errnoByName(text, err)) return true;
    // At most three digits, so atoi cannot overflow; 0 and 512 to 999 are left to the range check
    // below.
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    int value = atoi(text.c_str());
    if (value <= 0 || value >= kErrnoLimit) return false;
    *err = value;
    return true;
}

const FaultWord* wordFor(const std::string& word) {
    for (const FaultWord& entry : kFaultWords) {
        if (word == entry.word) return &entry;
    }
    return nullptr;
}

const FaultWord* wordFor(FaultPoint point) {
    for (const FaultWord& entry : kFaultWords) {
        if (point == entry.point) return &entry;
    }
    return nullptr;
}

}  // namespace

std::string faultSyntax() {
    return "NODE:" + wordsTaking(Takes::kNothing) + ", NODE:" + wordsTaking(Takes::kErrno) +
           "=ERRNO or NODE:" + wordsTaking(Takes::kText) + "=TEXT, NODE one of " + nodeNames() +
           ", ERRNO a name like EIO or a number 1-" + std::to_string(kErrnoLimit - 1);
}

std::string faultHelp(const std::string& indent) {
    constexpr size_t kColumn = 22;
    std::string help;
    for (const FaultWord& entry : kFaultWords) {
        std::string form = std::string("NODE:") + entry.word;
        if (entry.takes != Takes::kNothing) form += std::string("=") + takesName(entry.takes);
        // Pads to a common column, with at least one space before the help: "NODE:absent" grows
        // from 11 to 22 characters, and "NODE:open-write=ERRNO", 21 long, gets one space.
        form.resize(std::max(kColumn, form.size() + 1), ' ');
        help += indent + form + entry.help + "\n";
    }
    // The node names, wrapped to fit a terminal's 80 columns.
    constexpr size_t kWidth = 80;
    std::string line = indent + "NODE is one of";
    for (size_t i = 0; i < kNodeCount; ++i) {
        std::string name =
                std::string(" ") + nodeName(static_cast<Node>(i)) + (i + 1 < kNodeCount ? "," : "");
        // With an empty indent the line is 72 characters long after "support_pen,", and the 15 of
        // " edge_grid_zone" would make it 87, so that name starts a new line under the others.
        if (line.size() + name.size() > kWidth) {
            help += line + "\n";
            line = indent + "              ";
        }
        line += name;
    }
    help += line + "\n";
    help += indent + "ERRNO is a name (EIO, EREMOTEIO, ...) or a number 1-" +
            std::to_string(kErrnoLimit - 1) + "\n";
    return help;
}

namespace {

// Fills |fault| as it goes, so after false it may hold a node or a point from the refused option.
bool parseFaultWords(const std::string& option, Fault* fault) {
    size_t colon = option.find(':');
    if (colon == std::string::npos || !nodeByName(option.substr(0, colon), &fault->node)) {
        return false;
    }
    std::string what = option.substr(colon + 1);
    // Only the first '=' divides, so text=a=b keeps "a=b" as its text. Without one, substr(0,
    // npos) below takes the whole word.
    size_t equals = what.find('=');
    const FaultWord* word = wordFor(what.substr(0, equals));
    // The '=' must be there exactly when the word takes a value: "read" alone and "absent=" are
    // both refused, while "text=" passes with an empty text.
    if (word == nullptr || (equals == std::string::npos) != (word->takes == Takes::kNothing)) {
        return false;
    }
    std::string value = equals == std::string::npos ? "" : what.substr(equals + 1);
    fault->point = word->point;
    // For a word that takes an errno, parseErrno below replaces this 0.
    fault->err = word->point == FaultPoint::kAbsent ? ENOENT : 0;
    fault->text = word->takes == Takes::kText ? value : "";
    return word->takes != Takes::kErrno || parseErrno(value, &fault->err);
}

}  // namespace

bool parseFault(const std::string& option, Fault* fault, std::string* error) {
    if (parseFaultWords(option, fault)) return true;
    *error = "bad fault '" + option + "': expected " + faultSyntax();
    return false;
}

std::string faultOption(const Fault& fault) {
    // The row is used unchecked, so a FaultPoint passed here needs one in kFaultWords.
    const FaultWord* word = wordFor(fault.point);
    std::string option = std::string(nodeName(fault.node)) + ":" + word->word;
    switch (word->takes) {
        case Takes::kNothing:
            break;
        case Takes::kErrno:
            // Written as a number: read=EIO comes back as read=5, which parseErrno takes as well.
            option += "=" + std::to_string(fault.err);
            break;
        case Takes::kText:
            option += "=" + fault.text;
            break;
    }
    return option;
}

}  // namespace touchpanel
