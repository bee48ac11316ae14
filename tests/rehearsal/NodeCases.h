#pragma once

#include <string>
#include <vector>

// One row of node-cases.txt: a write to a driver node and what follows.
struct NodeCase {
    int line = 0;
    std::string node;  // its file name under /proc, e.g. "game_mode"
    bool writes = false;
    std::string write;  // the bytes of the write, when |writes|
    int answer = 0;     // 0, or the errno that refuses the write
    std::string readsBack;
    std::string getter;  // the getter's code in decimal, or the zone's text
};

// The rows of the table at |path|, in order. Empty, with the file, the line
// and what was expected there in |error|, when a row cannot be read.
std::vector<NodeCase> readNodeCases(const std::string& path, std::string* error);

// The text as the table writes it, e.g. "\"1\\n\"".
std::string quotedText(const std::string& text);
// "ok" or the errno's name, e.g. "EINVAL".
std::string answerName(int answer);
// "node-cases.txt:12 game_mode".
std::string caseName(const NodeCase& c);
