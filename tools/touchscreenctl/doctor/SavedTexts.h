#pragma once

#include <string>
#include <vector>

#include "DoctorReport.h"
#include "NodeRestore.h"
#include "Restore.h"

namespace touchscreenctl {

// One node's saved text as `restore` takes it: NODE=TEXT, with the node's
// name in proc (game_mode) and the text as shellSafeEscapes gives it.
std::string restoreWord(Feature feature, const std::string& text);

// Reads a restore word back; false with a message in |error| for a node
// that is none of the five or a text that is not escaped as restoreWord
// escapes it.
bool parseRestoreWord(const std::string& word, RestoreEntry* entry, std::string* error);

// |text| single-quoted for a POSIX shell.
std::string shellQuoted(const std::string& text);

// Every byte of |text| but printable ASCII as the tool's escapes (\n,
// \\, \xHH; a single quote as \x27), which `restore` and --root take back.
std::string shellSafeEscapes(const std::string& text);

// The command that puts back every node that doctor --write is about to
// write, with the texts in |saved|; empty when there is none.
std::string restoreCommand(const std::vector<DoctorEntry>& entries,
                           const std::vector<SavedText>& saved);

// Before the first write, on stderr (which outlasts a kill where the output
// is read at the end, as JSON is): |command|, and the file that keeps it
// too, if any. False when stderr did not take it.
bool printRestoreCommand(const std::string& command, const std::string& record);

}  // namespace touchscreenctl
