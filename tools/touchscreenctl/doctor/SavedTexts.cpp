#include "SavedTexts.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

#include "Commands.h"
#include "DoctorWrite.h"
#include "Escape.h"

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

std::string rootDirectory() {
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : ".";
}

}  // namespace

std::string restoreWord(Feature feature, const std::string& text) {
    const std::string node = nodePath(feature);
    std::string name = node.rfind(kProc, 0) == 0 ? node.substr(sizeof(kProc) - 1) : node;
    std::string word;
    for (char c : escaped(text)) {
        if (c == '\'') {
            word += "\\x27";
        } else {
            word += c;
        }
    }
    return name + "=" + word;
}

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

void printRestoreCommand(const std::vector<DoctorEntry>& entries,
                         const std::vector<SavedText>& saved) {
    std::string words;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!saved[i].read || saved[i].tooLong) continue;
        words += " " + shellQuoted(restoreWord(entries[i].node.feature, saved[i].text));
    }
    if (words.empty()) return;
    fail("doctor --write saved the nodes' texts; should it be killed, this puts them back: "
         "touchscreenctl --root " +
         shellQuoted(escaped(rootDirectory())) + " restore" + words);
    (void)fflush(stderr);
}

}  // namespace touchscreenctl
