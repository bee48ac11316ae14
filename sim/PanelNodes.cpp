/*
 * Holds what the simulated driver knows of each node: its name, its text at the start and the
 * writes it takes. acceptWrite picks the node's rule, which either puts the text to read back into
 * |text| and returns 0, or returns EINVAL, as a positive number, and leaves |text| alone. Nothing
 * is remembered between calls, so keeping the text is up to the caller.
 */
#include "PanelNodes.h"

#include <cerrno>
#include <cstdlib>

namespace touchpanel {

namespace {

// Indexed by the Node value, so the order must follow the enum; nodeByName turns a position back
// into a Node.
constexpr const char* kNames[kNodeCount] = {
        "gesture_control", "game_mode", "panel_direction", "support_pen", "edge_grid_zone",
};

// The most an integer write may hold: "%d\n" of the most negative int, its
// eleven characters and the newline. The driver copies no more than that.
constexpr size_t kIntegerWriteBound = 12;

// A decimal number with an optional sign and one optional trailing newline,
// as the kernel's kstrtoint takes it from a proc write.
bool parseDecimal(const std::string& data, long* value) {
    if (data.size() > kIntegerWriteBound) return false;
    std::string digits = data;
    if (!digits.empty() && digits.back() == '\n') digits.pop_back();
    size_t start = (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) ? 1 : 0;
    // Nothing is left after the sign and the newline: "", "\n" and "-" are refused here.
    if (digits.size() == start) return false;
    for (size_t i = start; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9') return false;
    }
    *value = strtol(digits.c_str(), nullptr, 10);
    return true;
}

// Stores the number in its plain form, not the bytes written: "+2", "02\n" and "2" all become
// "2\n". With |highest| at 2, "3" gives EINVAL.
int acceptState(const std::string& data, long highest, std::string* text) {
    long value = 0;
    if (!parseDecimal(data, &value) || value < 0 || value > highest) return EINVAL;
    *text = std::to_string(value) + "\n";
    return 0;
}

// The newline is required, so a bare "1" is refused. The stored text is a word, not the digit
// written.
int acceptGesture(const std::string& data, std::string* text) {
    if (data == "1\n") {
        *text = "enable\n";
    } else if (data == "0\n") {
        *text = "disable\n";
    } else {
        return EINVAL;
    }
    return 0;
}

int acceptPen(const std::string& data, std::string* text) {
    // Compared byte for byte, so "1,0\n" is refused.
    if (data != "0,0" && data != "1,0" && data != "1,1") return EINVAL;
    *text = data;
    return 0;
}

int acceptZone(const std::string& data, std::string* text) {
    // Exactly kGridZoneBound bytes still fit, and an empty zone is accepted.
    if (data.size() > kGridZoneBound || data.find('\0') != std::string::npos) return EINVAL;
    *text = data;
    return 0;
}

}  // namespace

const char* nodeName(Node node) {
    return kNames[static_cast<size_t>(node)];
}

bool nodeByName(const std::string& name, Node* node) {
    for (size_t i = 0; i < kNodeCount; ++i) {
        if (name == kNames[i]) {
            *node = static_cast<Node>(i);
            return true;
        }
    }
    return false;
}

std::string initialText(Node node) {
    switch (node) {
        case Node::kGesture:
            return "disable\n";
        case Node::kBigPalm:
        case Node::kEdgeInhibition:
            return "0\n";
        case Node::kPen:
            return "0,0";
        case Node::kGridZone:
            return "";
    }
    return "";
}

int acceptWrite(Node node, const std::string& data, std::string* text) {
    switch (node) {
        case Node::kGesture:
            return acceptGesture(data, text);
        case Node::kBigPalm:
            return acceptState(data, 2, text);
        case Node::kEdgeInhibition:
            return acceptState(data, 3, text);
        case Node::kPen:
            return acceptPen(data, text);
        case Node::kGridZone:
            return acceptZone(data, text);
    }
    // Reached only by a value that is none of the five nodes.
    return EINVAL;
}

}  // namespace touchpanel
