#pragma once

#include <string>

#include "SimulatedPanel.h"

namespace touchpanel {

// One fault from the command line: "NODE:absent" or "NODE:STEP=ERRNO", with
// STEP one of open, read, write and ERRNO a name such as EIO or a number.
struct Fault {
    Node node;
    FaultPoint point;
    int err;
};

// What --fault takes, for usage texts.
extern const char kFaultSyntax[];

// False with a one-line reason in |error| when |option| is not a fault.
bool parseFault(const std::string& option, Fault* fault, std::string* error);

void applyFault(SimulatedPanel& panel, const Fault& fault);

}  // namespace touchpanel
