#pragma once

#include <string>

#include "SimulatedPanel.h"

namespace touchpanel {

// What --fault takes, on one line, for usage errors.
std::string faultSyntax();

// What --fault takes, a line for each fault with what it does, each line
// begun with |indent|: the programs that take --fault print it in their help.
std::string faultHelp(const std::string& indent);

// Parses one fault from the command line: "NODE:WORD" for absent,
// read-only, write-only and inaccessible; "NODE:WORD=ERRNO" for open,
// open-read, open-write, read and write, with ERRNO any name the C library
// knows (EIO, EREMOTEIO, ...) or a number from 1 to 511; "NODE:text=TEXT",
// with TEXT taken as it is. False with a one-line reason in |error| when
// |option| is none of these.
bool parseFault(const std::string& option, Fault* fault, std::string* error);

// The option that parseFault turns back into |fault|.
std::string faultOption(const Fault& fault);

}  // namespace touchpanel
