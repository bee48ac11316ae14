/*
 * Takes doctor's two outputs apart so that tests can compare them as text. The table is cut into
 * one block per node, and a block into its findings or a single line; the JSON findings are
 * rewritten in the table's layout, so that tableFindings and jsonFindings of one node should be
 * equal strings.
 */
#include "DoctorOutput.h"

#include <sstream>

const std::vector<std::string> kNodes = {"gesture_control", "game_mode", "panel_direction",
                                         "support_pen", "edge_grid_zone"};
const std::vector<std::string> kGoodTexts = {"disable\n", "0\n", "0\n", "0,0", ""};

std::string nodeBlock(const std::string& table, const std::string& node) {
    size_t start = table.find("  proc/" + node + "\n");
    if (start == std::string::npos) return "";
    // The match may lie inside the heading's line, so go back to that line's start; with no
    // newline before it, the heading is the table's first line.
    start = table.rfind('\n', start);
    start = start == std::string::npos ? 0 : start + 1;
    size_t end = start;
    do {
        // Indented lines belong to the block; the first line without a leading space ends it.
        end = table.find('\n', end) + 1;
    } while (end < table.size() && table[end] == ' ');
    return table.substr(start, end - start);
}

const nlohmann::json& jsonNode(const nlohmann::json& report, const std::string& node) {
    for (const auto& entry : report.at("nodes")) {
        if (entry.at("node") == "proc/" + node) return entry;
    }
    // Static because a reference to it is returned; a found entry, in turn, lives only as long as
    // |report|.
    static const nlohmann::json kNone;
    return kNone;
}

std::string tableFindings(const std::string& block) {
    size_t first = block.find("  finding  ");
    return first == std::string::npos ? "" : block.substr(first);
}

std::string jsonFindings(const nlohmann::json& node) {
    std::string lines;
    for (const auto& finding : node.at("findings")) {
        lines += "  finding  " + finding.at("what").get<std::string>() + "\n";
        for (const auto& fix : finding.at("fixes")) {
            lines += "    fix    " + fix.get<std::string>() + "\n";
        }
    }
    return lines;
}

std::string lineOf(const std::string& block, const std::string& label) {
    std::istringstream lines(block);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(label, 0) == 0) return line;
    }
    return "";
}
