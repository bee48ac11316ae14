#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Reading doctor's output in the tool's tests: its table and its JSON.

// The nodes, in the feature table's order, and the texts they start with.
extern const std::vector<std::string> kNodes;
extern const std::vector<std::string> kGoodTexts;

// The block of one node in doctor's table, from its heading to the next.
std::string nodeBlock(const std::string& table, const std::string& node);

// The JSON object of one node in doctor's report; null when there is none.
const nlohmann::json& jsonNode(const nlohmann::json& report, const std::string& node);

// The first line of |block| that starts with |label|, without its newline;
// empty when there is none.
std::string lineOf(const std::string& block, const std::string& label);

// The findings of a table block, from its first finding line to its end.
std::string tableFindings(const std::string& block);

// The findings of a node's JSON object, written as the table writes them.
std::string jsonFindings(const nlohmann::json& node);
