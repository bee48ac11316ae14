#pragma once

#include <string>

namespace touchscreenctl {

// |text| as a JSON string. Bytes above 0x7f become \u0080 to \u00ff, one per
// byte, so that any node text gives valid JSON and its bytes can be recovered.
// Not quoted(): JSON has no \xHH, and a parser must take every byte back,
// where quoted() leaves UTF-8 raw for a reader's terminal.
std::string jsonString(const std::string& text);

// |text| with its exact bytes visible: C escapes, in double quotes.
std::string quoted(const std::string& text);

// The same escapes without the quotes, for a text that is a line of its own:
// every control byte and backslash escaped, so it stays one line and sends
// nothing to a terminal. C1 controls (0x80..0x9f, raw or as UTF-8) count as
// control bytes; any other UTF-8 character stays as it is.
std::string escaped(const std::string& text);

// |text| with only what a terminal obeys escaped (control bytes, C1
// controls, newlines), as escaped() escapes them; a backslash stays, so that
// a line already escaped in part comes through unchanged.
std::string terminalSafe(const std::string& text);

// quoted() of at most the first 64 bytes, and the length after "... " when
// the text is longer, for a line that names a text that may be long.
std::string quotedStart(const std::string& text);

// Reverses escaped(): \n, \\, \" and \xHH. False for any other backslash.
// The simulated panel's unescapeLine() takes only \\ and \xHH, the two forms
// its control channel writes; this one takes what an operator copies from the
// tool's own output.
bool unescape(const std::string& text, std::string* out);

}  // namespace touchscreenctl
