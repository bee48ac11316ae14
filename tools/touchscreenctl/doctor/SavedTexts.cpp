/*
 * Turns saved node texts into a restore command for the shell, and its words back into entries. On
 * the way out a text is escaped, joined to its node's name, quoted and added to the command line;
 * parsing splits the word and undoes the escapes. Both directions must agree on the escapes, or a
 * node would get other bytes than were saved.
 */
#include "SavedTexts.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

#include "Commands.h"
#include "DoctorWrite.h"
#include "Escape.h"
#include "NodeBound.h"

namespace touchscreenctl {

namespace {

constexpr char kProc[] = "proc/";

// "gesture_control, game_mode, ...", the nodes' names in the table's order.
std::string nodeList() {
    std::string list;
    for (const auto& row : ::vendor::orvane::hardware::touchscreen::features::kFeatureRows) {
        list += (list.empty() ? "" : ", ") + std::string(nodeName(row));
    }
    return list;
}

// Node paths are relative to the working directory, so the command names it and can be run from
// elsewhere.
std::string rootDirectory() {
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : ".";
}

}  // namespace

// Every byte but printable ASCII as \xHH (a newline as \n), and a single
// quote too: single-quoted, the word then reaches `restore` as printed from
// any POSIX shell, and a terminal that copies it cannot change a byte.
std::string shellSafeEscapes(const std::string& text) {
    std::string word;
    for (char c : text) {
        // Where char is signed, a byte such as 0xe9 would be negative and print with leading f
        // digits; as unsigned it gives \xe9.
        auto byte = static_cast<unsigned char>(c);
        // Doubled so that a backslash followed by an n in the text is not taken for a newline.
        if (c == '\\') {
            word += "\\\\";
        } else if (c == '\n') {
            word += "\\n";
        } else if (byte < 0x20 || byte > 0x7e || c == '\'') {
            char hex[8];
            (void)snprintf(hex, sizeof(hex), "\\x%02x", byte);
            word += hex;
        } else {
            word += c;
        }
    }
    return word;
}

// For proc/game_mode with the text "1" and a newline this gives game_mode=1\n, the newline as two
// characters.
std::string restoreWord(Feature feature, const std::string& text) {
    const std::string node = nodePath(feature);
    std::string name = node.rfind(kProc, 0) == 0 ? node.substr(sizeof(kProc) - 1) : node;
    return name + "=" + shellSafeEscapes(text);
}

// The first equals sign ends the name, so the text may hold more of them. |entry| is complete only
// when this returns true.
bool parseRestoreWord(const std::string& word, RestoreEntry* entry, std::string* error) {
    size_t equals = word.find('=');
    std::string name = word.substr(0, equals);
    bool found = false;
    for (int i = 0; i < kFeatureCount && !found; ++i) {
        if (kProc + name == nodePath(static_cast<Feature>(i))) {
            entry->feature = static_cast<Feature>(i);
            found = true;
        }
    }
    // Must come before the text is cut out: without an equals sign, equals + 1 wraps to 0 and the
    // whole word would pass as the text.
    if (equals == std::string::npos || !found) {
        *error = "'restore' takes NODE=TEXT words as doctor --write prints them, with NODE one "
                 "of " +
                 nodeList() + "; not '" + escaped(word) + "'";
        return false;
    }
    if (!unescape(word.substr(equals + 1), &entry->text)) {
        *error = "the text of '" + escaped(word) +
                 "' is not escaped as doctor prints it (\\n, \\\\, \\\", \\xHH)";
        return false;
    }
    return true;
}

// Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
// opens them again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// |saved| runs parallel to |entries|, with a text for each index. The result is empty when no text
// was saved whole.
std::string restoreCommand(const std::vector<DoctorEntry>& entries,
                           const std::vector<SavedText>& saved) {
    std::string words;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Writing back a text that was cut short would not restore the node, so it is left out.
        if (!saved[i].read || saved[i].tooLong) continue;
        words += " " + shellQuoted(restoreWord(entries[i].node.feature, saved[i].text));
    }
    if (words.empty()) return "";
    return "touchscreenctl --root " + shellQuoted(shellSafeEscapes(rootDirectory())) + " restore" +
           words;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a command and a file's name
bool printRestoreCommand(const std::string& command, const std::string& record) {
    fail("doctor --write saved the nodes' texts; should it be killed, this puts them back: " +
         command);
    // Comes after the command is printed, since the watching thread's last line then points to it
    // as being above.
    NodeBound::noteRestoreCommand();
    if (!record.empty()) {
        fail("the same command is kept in " + escaped(record) + " until every node is back");
    }
    // ferror also catches a write that failed before this flush, so true means that stderr
    // reported no error.
    return fflush(stderr) == 0 && ferror(stderr) == 0;
}

}  // namespace touchscreenctl
