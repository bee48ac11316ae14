/*
 * Picks parts out of a report in which an unindented line opens a section and the indented lines
 * below belong to it. Each function makes one pass and remembers the section it is in.
 */
#include "DoctorOutput.h"

#include <sstream>

#include "NodeIo.h"

// From the node's line to the next unindented one.
std::string doctorSection(const std::string& report, const std::string& node) {
    std::istringstream lines(report);
    std::string section;
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] != ' ') {
            size_t at = line.find("  " + halPath(node));
            // The path must end the line, so a longer name that starts with this node's does not
            // match.
            inside = at != std::string::npos && at + 2 + halPath(node).size() == line.size();
        }
        if (inside) section += line + "\n";
    }
    return section;
}

std::string doctorFindings(const std::string& report) {
    std::istringstream lines(report);
    std::string header;
    std::string findings;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] != ' ') header = line;
        if (line.rfind("  finding  ", 0) == 0) {
            // 11 is the length of "  finding  ".
            findings += (findings.empty() ? "" : "; ") + header + ": " + line.substr(11);
        }
    }
    return findings.empty() ? "no finding reported" : findings;
}
