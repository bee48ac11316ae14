/*
 * Answers one control command with one line of text. answerCommand cuts the command at its first
 * space and passes the argument on: a fault is unescaped, parsed and set on the panel, and a node
 * name is looked up for its text or its count of opens. Node texts and parse errors go through
 * escapeLine before they join an answer, so a newline in them cannot split it.
 */
#include "PanelControl.h"

#include <cstdio>
#include <cstdlib>

#include "FaultOption.h"

namespace touchpanel {

namespace {

constexpr char kCommands[] = "commands: fault FAULT, clear, text NODE, opens NODE, stop";

std::string answerFault(SimulatedPanel& panel, const std::string& escaped) {
    std::string option;
    if (!unescapeLine(escaped, &option)) return "error bad escape in '" + escaped + "'";
    Fault fault;
    std::string error;
    if (!parseFault(option, &fault, &error)) return "error " + escapeLine(error);
    panel.setFault(fault);
    return "ok";
}

// Any verb but text is answered as opens, so the caller has to check the verb first.
std::string answerNode(SimulatedPanel& panel, const std::string& verb, const std::string& name) {
    Node node;
    if (!nodeByName(name, &node)) return "error unknown node '" + escapeLine(name) + "'";
    if (verb == "text") return "ok " + escapeLine(panel.text(node));
    return "ok " + std::to_string(panel.opens(node));
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string answerCommand(SimulatedPanel& panel, const std::string& command) {
    size_t space = command.find(' ');
    std::string verb = command.substr(0, space);
    // Later spaces stay in the argument, as a fault's text may hold them. A bare "text", or
    // "clear" followed by a space, ends up as an unknown command.
    std::string argument = space == std::string::npos ? "" : command.substr(space + 1);
    if (verb == "clear" && space == std::string::npos) {
        panel.clearFaults();
        return "ok";
    }
    if (verb == "fault" && space != std::string::npos) return answerFault(panel, argument);
    if ((verb == "text" || verb == "opens") && space != std::string::npos) {
        return answerNode(panel, verb, argument);
    }
    return "error unknown command '" + escapeLine(command) + "'; " + kCommands;
}

std::string escapeLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control bytes;
        // as unsigned they pass through unchanged.
        auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            line += "\\\\";
        } else if (byte < 0x20 || byte == 0x7f) {
            char hex[5];
            snprintf(hex, sizeof(hex), "\\x%02x", byte);
            line += hex;
        } else {
            line += c;
        }
    }
    return line;
}

bool unescapeLine(const std::string& line, std::string* text) {
    text->clear();
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\') {
            *text += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '\\') {
            *text += '\\';
            ++i;
        } else if (i + 3 < line.size() && line[i + 1] == 'x' && hexDigit(line[i + 2]) >= 0 &&
                   hexDigit(line[i + 3]) >= 0) {
            *text += static_cast<char>(hexDigit(line[i + 2]) * 16 + hexDigit(line[i + 3]));
            // Moves to the last of the four characters, and the loop's own step leaves it. "\x0a"
            // gives 0 * 16 + 10, a newline.
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace touchpanel
