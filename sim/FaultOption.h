#pragma once

#include <string>

#include "SimulatedPanel.h"

namespace touchpanel {

// What --fault takes, for usage texts.
extern const char kFaultSyntax[];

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
