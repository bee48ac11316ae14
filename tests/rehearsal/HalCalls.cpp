/*
 * Translates between bytes written to a node and the HAL calls that write them. A node's name
 * leads to its row in kFeatureRows, the row's kind picks a parser through callsOf, and the parser
 * turns the bytes into a SetterCall: a printable call and a function that makes it on a given HAL.
 * Parsers accept only the exact bytes a setter would write and otherwise return false, leaving the
 * SetterCall untouched.
 */
#include "HalCalls.h"

#include <hidl/HidlSupport.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "FeatureTable.h"
#include "NodeCases.h"

using ::android::hardware::hidl_string;

namespace {

// The exact "%d\n" of a 32-bit value, as setBigPalm and setEdgeInhibition
// write it.
bool intWrite(const std::string& write, int32_t* value) {
    if (write.size() < 2 || write.back() != '\n') return false;
    std::string digits = write.substr(0, write.size() - 1);
    // strtoll reports overflow only through errno and does not reset it, so an old value would
    // look like a failure.
    errno = 0;
    char* end = nullptr;
    long long parsed = strtoll(digits.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    // Printing the number back rejects other spellings that strtoll takes, such as "+1", "007" or
    // "-0", and digits followed by a zero byte.
    if (std::to_string(parsed) != digits) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

using ::vendor::orvane::hardware::touchscreen::features::FeatureKind;
using ::vendor::orvane::hardware::touchscreen::features::FeatureRow;
using ::vendor::orvane::hardware::touchscreen::features::kFeatureRows;

bool switchSetter(const FeatureRow& row, const std::string& write, SetterCall* call) {
    if (write != "1\n" && write != "0\n") return false;
    bool on = write == "1\n";
    // Copied, like |on|, because the function stored in |call| runs after this one has returned.
    auto set = row.methods.setSwitch;
    *call = {std::string(row.methods.setterName) + "(" + (on ? "true" : "false") + ")",
             [set, on](ITouchscreen& hal) { return bool(set(hal, on)); }};
    return true;
}

bool stateSetter(const FeatureRow& row, const std::string& write, SetterCall* call) {
    int32_t value = 0;
    if (!intWrite(write, &value)) return false;
    auto set = row.methods.setState;
    *call = {std::string(row.methods.setterName) + "(" + std::to_string(value) + ")",
             [set, value](ITouchscreen& hal) { return bool(set(hal, value)); }};
    return true;
}

bool penSetter(const FeatureRow& row, const std::string& write, SetterCall* call) {
    struct Command {
        const char* text;
        bool enabled;
        int32_t type;
    };
    // Pen commands carry no newline and must match whole: "1,0" becomes the setter with true and
    // 0, while "0,1" matches none and is refused.
    static const Command kCommands[] = {{"0,0", false, 0}, {"1,1", true, 1}, {"1,0", true, 0}};
    auto set = row.methods.setPen;
    for (const Command& command : kCommands) {
        if (write != command.text) continue;
        bool enabled = command.enabled;
        int32_t type = command.type;
        *call = {std::string(row.methods.setterName) + "(" + (enabled ? "true" : "false") + ", " +
                         std::to_string(type) + ")",
                 [set, enabled, type](ITouchscreen& hal) { return bool(set(hal, enabled, type)); }};
        return true;
    }
    return false;
}

bool textSetter(const FeatureRow& row, const std::string& write, SetterCall* call) {
    // The setter writes up to the text's first zero byte.
    if (write.find('\0') != std::string::npos) return false;
    // Shortened for the printed name only: of a 20-byte text the first 16 are shown, but the call
    // passes all 20.
    std::string shown =
            write.size() > 16 ? quotedText(write.substr(0, 16)) + "..." : quotedText(write);
    auto set = row.methods.setText;
    *call = {std::string(row.methods.setterName) + "(" + shown + ")",
             [set, write](ITouchscreen& hal) { return bool(set(hal, hidl_string(write))); }};
    return true;
}

int32_t code(const ::android::hardware::Return<int32_t>& result) {
    return result;
}

std::string getterOf(const FeatureRow& row, ITouchscreen& hal) {
    if (row.kind != FeatureKind::kText) return std::to_string(code(row.methods.getState(hal)));
    std::string zone;
    // The text is handed to a callback and is valid only during it, so it is copied out; it stays
    // empty if the callback does not run.
    row.methods.getText(hal, [&](const hidl_string& text) { zone = text.c_str(); });
    return zone;
}

struct KindCalls {
    bool (*setter)(const FeatureRow& row, const std::string& write, SetterCall* call);
    // Must be a write that |setter| accepts, as anySetter does not look at its result.
    const char* anyWrite;
    const char* writer;  // the prefix of the setter's log lines
};

KindCalls callsOf(FeatureKind kind) {
    switch (kind) {
        case FeatureKind::kOnOffText:
            return {switchSetter, "1\n", "write_int"};
        case FeatureKind::kStates:
            return {stateSetter, "0\n", "write_int"};
        case FeatureKind::kPen:
            return {penSetter, "0,0", "edge_gridzone"};
        case FeatureKind::kText:
            return {textSetter, "zone", "edge_gridzone"};
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn of a kind left out.
    return {textSetter, "", ""};
}

const FeatureRow* rowOf(const std::string& node) {
    for (const FeatureRow& row : kFeatureRows) {
        // Points into the table itself, not at a copy, so the result stays valid after the return.
        if (node == nodeName(row)) return &row;
    }
    return nullptr;
}

}  // namespace

const std::vector<NodeMethods>& nodeMethods() {
    // Built once, on the first call, in the table's order; later calls return the same vector.
    static const std::vector<NodeMethods> kNodes = [] {
        std::vector<NodeMethods> nodes;
        for (const FeatureRow& row : kFeatureRows) {
            nodes.push_back({nodeName(row), row.methods.setterName, row.methods.getterName,
                             callsOf(row.kind).writer});
        }
        return nodes;
    }();
    return kNodes;
}

bool setterFor(const std::string& node, const std::string& write, SetterCall* call) {
    const FeatureRow* row = rowOf(node);
    // The null test comes first, so an unknown node gives false without a parser being run.
    return row != nullptr && callsOf(row->kind).setter(*row, write, call);
}

SetterCall anySetter(const std::string& node) {
    SetterCall call;
    const FeatureRow* row = rowOf(node);
    if (row != nullptr) callsOf(row->kind).setter(*row, callsOf(row->kind).anyWrite, &call);
    // For an unknown node this is still the default-constructed SetterCall.
    return call;
}

std::string getterResult(ITouchscreen& hal, const std::string& node) {
    const FeatureRow* row = rowOf(node);
    return row != nullptr ? getterOf(*row, hal) : "(no such node)";
}
