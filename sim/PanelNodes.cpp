/*
 * Decides what each of the driver's nodes accepts and reads back, driven by the feature table: a
 * node's enum value picks its row, and the row gives the name, the initial text and the kind of
 * write it takes. acceptWrite hands the data to the checker for that kind, which either replaces
 * the caller's text or returns a positive EINVAL and leaves that text alone. No node state is kept
 * here and nothing locks; SimulatedPanel holds the texts and its lock around acceptWrite.
 */
#include "PanelNodes.h"

#include <cerrno>
#include <cstdlib>

namespace touchpanel {

namespace {

namespace features = ::vendor::orvane::hardware::touchscreen::features;

// The index is not checked, so the order of Node must match the table's rows.
const features::FeatureRow& rowOf(Node node) {
    return features::kFeatureRows[static_cast<size_t>(node)];
}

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
    // Refuses an empty write, a bare newline and a lone sign, which strtol would turn into 0.
    if (digits.size() == start) return false;
    for (size_t i = start; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9') return false;
    }
    *value = strtol(digits.c_str(), nullptr, 10);
    return true;
}

// Stores the number normalised, not the bytes written: "+01\n" reads back as "1\n".
int acceptState(const std::string& data, long highest, std::string* text) {
    long value = 0;
    if (!parseDecimal(data, &value) || value < 0 || value > highest) return EINVAL;
    *text = std::to_string(value) + "\n";
    return 0;
}

// The newline is required here, unlike in acceptState: "1" alone is refused.
int acceptOnOff(const features::FeatureRow& row, const std::string& data, std::string* text) {
    if (data == "1\n") {
        *text = row.texts.on;
    } else if (data == "0\n") {
        *text = row.texts.off;
    } else {
        return EINVAL;
    }
    return 0;
}

int acceptPen(const std::string& data, std::string* text) {
    if (data != "0,0" && data != "1,0" && data != "1,1") return EINVAL;
    *text = data;
    return 0;
}

// An empty write is taken and empties the zone; 256 bytes still fit, 257 do not.
int acceptZone(const std::string& data, std::string* text) {
    if (data.size() > kGridZoneBound || data.find('\0') != std::string::npos) return EINVAL;
    *text = data;
    return 0;
}

}  // namespace

const char* nodeName(Node node) {
    return features::nodeName(rowOf(node));
}

bool nodeByName(const std::string& name, Node* node) {
    for (size_t i = 0; i < kNodeCount; ++i) {
        if (name == nodeName(static_cast<Node>(i))) {
            *node = static_cast<Node>(i);
            return true;
        }
    }
    return false;
}

std::string initialText(Node node) {
    return rowOf(node).texts.initial;
}

int acceptWrite(Node node, const std::string& data, std::string* text) {
    const features::FeatureRow& row = rowOf(node);
    switch (row.kind) {
        case features::FeatureKind::kOnOffText:
            return acceptOnOff(row, data, text);
        case features::FeatureKind::kStates:
            return acceptState(data, row.highest, text);
        case features::FeatureKind::kPen:
            return acceptPen(data, text);
        case features::FeatureKind::kText:
            return acceptZone(data, text);
    }
    return EINVAL;
}

}  // namespace touchpanel
