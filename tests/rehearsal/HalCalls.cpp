/*
 * Translates between bytes on a driver node and calls on the HAL. Each row of kCalls holds a
 * parser that turns written bytes into the setter call producing them, a sample write and a
 * getter. callsOf finds the row by the node's position in nodeMethods(), so the two tables must
 * have the same order and length. A parser that does not know the bytes returns false and leaves
 * |call| untouched.
 */
#include "HalCalls.h"

#include <hidl/HidlSupport.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "NodeCases.h"

using ::android::hardware::hidl_string;

namespace {

using Setter = std::function<bool(ITouchscreen&)>;

// The exact "%d\n" of a 32-bit value, as setBigPalm and setEdgeInhibition
// write it.
bool intWrite(const std::string& write, int32_t* value) {
    // This asks for at least one character before the newline, so "\n" alone is refused.
    if (write.size() < 2 || write.back() != '\n') return false;
    std::string digits = write.substr(0, write.size() - 1);
    errno = 0;
    char* end = nullptr;
    long long parsed = strtoll(digits.c_str(), &end, 10);
    // errno catches numbers too large for long long, and the range test those that fit there but
    // not in 32 bits, such as 2147483648.
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    // strtoll also accepts "+3", " 3" and "03". Printing the value back gives "3", which differs
    // from each of them, so only the form the setter itself writes gets through. A zero byte
    // inside the digits is caught the same way.
    if (std::to_string(parsed) != digits) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

bool gestureSetter(const std::string& write, SetterCall* call) {
    if (write != "1\n" && write != "0\n") return false;
    bool on = write == "1\n";
    *call = {std::string("setDoubleGesture(") + (on ? "true" : "false") + ")",
             [on](ITouchscreen& hal) { return bool(hal.setDoubleGesture(on)); }};
    return true;
}

bool bigPalmSetter(const std::string& write, SetterCall* call) {
    int32_t value = 0;
    if (!intWrite(write, &value)) return false;
    *call = {"setBigPalm(" + std::to_string(value) + ")",
             [value](ITouchscreen& hal) { return bool(hal.setBigPalm(value)); }};
    return true;
}

bool edgeSetter(const std::string& write, SetterCall* call) {
    int32_t value = 0;
    if (!intWrite(write, &value)) return false;
    *call = {"setEdgeInhibition(" + std::to_string(value) + ")",
             [value](ITouchscreen& hal) { return bool(hal.setEdgeInhibition(value)); }};
    return true;
}

bool penSetter(const std::string& write, SetterCall* call) {
    struct Command {
        const char* text;
        bool enabled;
        int32_t type;
    };
    // These are the writes that have a call. "0,1" has no row, nor has "1,1\n", so both are
    // answered with false.
    static const Command kCommands[] = {{"0,0", false, 0}, {"1,1", true, 1}, {"1,0", true, 0}};
    for (const Command& command : kCommands) {
        if (write != command.text) continue;
        bool enabled = command.enabled;
        int32_t type = command.type;
        *call = {std::string("setPenMode(") + (enabled ? "true" : "false") + ", " +
                         std::to_string(type) + ")",
                 [enabled, type](ITouchscreen& hal) { return bool(hal.setPenMode(enabled, type)); }};
        return true;
    }
    return false;
}

bool zoneSetter(const std::string& write, SetterCall* call) {
    // The setter writes up to the text's first zero byte.
    if (write.find('\0') != std::string::npos) return false;
    // Only the name shown in messages is cut to 16 bytes; the call below carries the whole text.
    std::string shown =
            write.size() > 16 ? quotedText(write.substr(0, 16)) + "..." : quotedText(write);
    *call = {"setEdgeGridZone(" + shown + ")",
             [write](ITouchscreen& hal) { return bool(hal.setEdgeGridZone(hidl_string(write))); }};
    return true;
}

// std::to_string has many overloads, so the HAL's wrapped result is converted to int32_t here,
// where the target type is fixed.
int32_t code(const ::android::hardware::Return<int32_t>& result) {
    return result;
}

struct NodeCalls {
    bool (*setter)(const std::string& write, SetterCall* call);
    // This must be a text that |setter| in the same row accepts, because anySetter does not look
    // at the parser's answer.
    const char* anyWrite;
    std::string (*getter)(ITouchscreen& hal);
};

// Indexed as nodeMethods().
const NodeCalls kCalls[] = {
        {gestureSetter, "1\n",
         [](ITouchscreen& hal) { return std::to_string(code(hal.getDoubleGesture())); }},
        {bigPalmSetter, "0\n",
         [](ITouchscreen& hal) { return std::to_string(code(hal.getBigPalm())); }},
        {edgeSetter, "0\n",
         [](ITouchscreen& hal) { return std::to_string(code(hal.getEdgeInhibition())); }},
        {penSetter, "0,0", [](ITouchscreen& hal) { return std::to_string(code(hal.getPenMode())); }},
        {zoneSetter, "zone",
         [](ITouchscreen& hal) {
             std::string zone;
             // The text is copied inside the callback, as the hidl_string is only lent for its
             // duration.
             hal.getEdgeGridZone([&](const hidl_string& text) { zone = text.c_str(); });
             return zone;
         }},
};

const NodeCalls* callsOf(const std::string& node) {
    const std::vector<NodeMethods>& nodes = nodeMethods();
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (node == nodes[i].node) return &kCalls[i];
    }
    return nullptr;
}

}  // namespace

const std::vector<NodeMethods>& nodeMethods() {
    static const std::vector<NodeMethods> kNodes = {
            {"gesture_control", "setDoubleGesture", "getDoubleGesture", "write_int"},
            {"game_mode", "setBigPalm", "getBigPalm", "write_int"},
            {"panel_direction", "setEdgeInhibition", "getEdgeInhibition", "write_int"},
            {"support_pen", "setPenMode", "getPenMode", "edge_gridzone"},
            {"edge_grid_zone", "setEdgeGridZone", "getEdgeGridZone", "edge_gridzone"},
    };
    return kNodes;
}

bool setterFor(const std::string& node, const std::string& write, SetterCall* call) {
    const NodeCalls* calls = callsOf(node);
    return calls != nullptr && calls->setter(write, call);
}

SetterCall anySetter(const std::string& node) {
    // For an unknown node |call| stays as it is here, with an empty name and an empty function
    // that must not be called.
    SetterCall call;
    const NodeCalls* calls = callsOf(node);
    if (calls != nullptr) calls->setter(calls->anyWrite, &call);
    return call;
}

std::string getterResult(ITouchscreen& hal, const std::string& node) {
    const NodeCalls* calls = callsOf(node);
    // The text in brackets keeps an unknown node apart from an empty zone, which is a valid
    // answer.
    return calls != nullptr ? calls->getter(hal) : "(no such node)";
}
