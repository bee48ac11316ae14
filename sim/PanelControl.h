#pragma once

#include <string>

#include "SimulatedPanel.h"

namespace touchpanel {

// The panel program's control channel, one line per command and one line per
// answer, for a test that drives a panel running in another process:
//   fault FAULT    injects the fault --fault FAULT would        -> ok
//   clear          clears every fault                          -> ok
//   text NODE      what NODE reads back now                    -> ok TEXT
//   opens NODE     how often NODE was opened since the start   -> ok COUNT
//   stop           unmounts and ends the program (no answer)
// Anything refused is answered "error WHY". FAULT and TEXT are escaped with
// escapeLine, since a node's text may hold a newline.
std::string answerCommand(SimulatedPanel& panel, const std::string& command);

// |text| with each backslash doubled and each control byte as \xHH, so that
// it holds no newline. The channel's own codec, not touchscreenctl's
// escaped(): its two forms (a newline is \x0a, not \n) keep the test's
// reader and the panel to one rule, and no terminal reads these lines.
std::string escapeLine(const std::string& text);
// Undoes escapeLine; false for a lone backslash or a \x without two hex digits.
bool unescapeLine(const std::string& line, std::string* text);

}  // namespace touchpanel
