/*
 * Cuts doctor's table and JSON report into per-node pieces that tests can compare. nodeBlock
 * isolates one node's text, from which lineOf and tableFindings pick lines; jsonNode finds the
 * same node in the report, and jsonFindings renders its findings as table text.
 */
#include "DoctorOutput.h"

#include <sstream>

#include "FeatureTable.h"

namespace {

namespace features = ::vendor::orvane::hardware::touchscreen::features;

std::vector<std::string> fromRows(std::string (*field)(const features::FeatureRow& row)) {
    std::vector<std::string> values;
    for (const features::FeatureRow& row : features::kFeatureRows) values.push_back(field(row));
    return values;
}

}  // namespace

const std::vector<std::string> kNodes =
        fromRows([](const features::FeatureRow& row) { return std::string(nodeName(row)); });
const std::vector<std::string> kGoodTexts =
        fromRows([](const features::FeatureRow& row) { return std::string(row.texts.initial); });

// The name must end its line, so a node whose name merely begins with |node| does not match; empty
// when none does.
std::string nodeBlock(const std::string& table, const std::string& node) {
    size_t start = table.find("  proc/" + node + "\n");
    if (start == std::string::npos) return "";
    start = table.rfind('\n', start);
    start = start == std::string::npos ? 0 : start + 1;
    size_t end = start;
    // Indented lines belong to the heading above them; the first line starting with anything else
    // ends the block.
    do {
        end = table.find('\n', end) + 1;
    } while (end < table.size() && table[end] == ' ');
    return table.substr(start, end - start);
}

// The reference points into |report|, which must outlive it.
const nlohmann::json& jsonNode(const nlohmann::json& report, const std::string& node) {
    for (const auto& entry : report.at("nodes")) {
        if (entry.at("node") == "proc/" + node) return entry;
    }
    // Static, so that the reference returned for a missing node stays valid.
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
        // The spacing must match the table's exactly, as tableFindings returns its text unaltered.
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
        // Searching back from position 0 matches only at the line's start, so |label| needs its
        // indentation.
        if (line.rfind(label, 0) == 0) return line;
    }
    return "";
}
