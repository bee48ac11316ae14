#include "FaultOption.h"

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
};

constexpr FaultWord kFaultWords[] = {
        {"absent", FaultPoint::kAbsent, Takes::kNothing},
        {"read-only", FaultPoint::kReadOnly, Takes::kNothing},
        {"write-only", FaultPoint::kWriteOnly, Takes::kNothing},
        {"inaccessible", FaultPoint::kInaccessible, Takes::kNothing},
        {"open", FaultPoint::kOpen, Takes::kErrno},
        {"open-read", FaultPoint::kOpenRead, Takes::kErrno},
        {"open-write", FaultPoint::kOpenWrite, Takes::kErrno},
        {"read", FaultPoint::kRead, Takes::kErrno},
        {"write", FaultPoint::kWrite, Takes::kErrno},
        {"text", FaultPoint::kText, Takes::kText},
};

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

const char kFaultSyntax[] =
        "NODE:absent|read-only|write-only|inaccessible, "
        "NODE:open|open-read|open-write|read|write=ERRNO or NODE:text=TEXT, "
        "NODE one of gesture_control, game_mode, panel_direction, support_pen, edge_grid_zone, "
        "ERRNO a name like EIO or a number 1-511";

namespace {

bool parseFaultWords(const std::string& option, Fault* fault) {
    size_t colon = option.find(':');
    if (colon == std::string::npos || !nodeByName(option.substr(0, colon), &fault->node)) {
        return false;
    }
    std::string what = option.substr(colon + 1);
    size_t equals = what.find('=');
    const FaultWord* word = wordFor(what.substr(0, equals));
    if (word == nullptr || (equals == std::string::npos) != (word->takes == Takes::kNothing)) {
        return false;
    }
    std::string value = equals == std::string::npos ? "" : what.substr(equals + 1);
    fault->point = word->point;
    fault->err = word->point == FaultPoint::kAbsent ? ENOENT : 0;
    fault->text = word->takes == Takes::kText ? value : "";
    return word->takes != Takes::kErrno || parseErrno(value, &fault->err);
}

}  // namespace

bool parseFault(const std::string& option, Fault* fault, std::string* error) {
    if (parseFaultWords(option, fault)) return true;
    *error = "bad fault '" + option + "': expected " + kFaultSyntax;
    return false;
}

std::string faultOption(const Fault& fault) {
    const FaultWord* word = wordFor(fault.point);
    std::string option = std::string(nodeName(fault.node)) + ":" + word->word;
    switch (word->takes) {
        case Takes::kNothing:
            break;
        case Takes::kErrno:
            option += "=" + std::to_string(fault.err);
            break;
        case Takes::kText:
            option += "=" + fault.text;
            break;
    }
    return option;
}

}  // namespace touchpanel
