/*
 * Puts nodes back to given texts, one entry at a time, under a lock that lasts for the whole run.
 * An entry passes the checks, has its raw text written, and counts as restored only when a fresh
 * read gives the same bytes. A driver node that does not read back gets a second try through the
 * HAL's setter. One time bound watches every node operation, and once it has passed no further
 * node is touched.
 */
#include "Restore.h"

#include <sys/stat.h>

#include <cstdio>

#include "Commands.h"
#include "Escape.h"
#include "HeldSignals.h"
#include "NodeBound.h"
#include "NodeRestore.h"
#include "RunLock.h"
#include "SavedTexts.h"
#include "TrustedPath.h"

namespace touchscreenctl {

namespace {

// A driver node whose text is not what it takes (the gesture node reads
// words, takes digits): the setter for the state the text names, or none.
const char* settingForText(Feature feature, const std::string& text) {
    // Only the start of the text is compared, so "enable\n" gives "on" as well.
    if (feature == Feature::kDoubleGesture) {
        if (text.rfind("enable", 0) == 0) return "on";
        if (text.rfind("disable", 0) == 0) return "off";
    }
    if (feature == Feature::kPen && text.rfind('0', 0) == 0) return "off";
    return nullptr;
}

// Why |node| is not to be written now, or empty; |identity| what it is.
std::string refusal(Feature feature, const std::string& node, NodeIdentity* identity) {
    std::string distrust = untrustedNode(node);
    if (!distrust.empty()) return distrust;
    struct stat st = {};
    if (stat(node.c_str(), &st) != 0) return "it cannot be looked at";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    *identity = {st.st_dev, st.st_ino};
    // The lock keeps no entry for a node it could not open or found replaced, so holds() is false
    // for that one too.
    if (heldRunLock() != nullptr && !heldRunLock()->holds(feature, *identity)) {
        return "it is not the file that the run locked: it was replaced";
    }
    return "";
}

// Reads the node again and compares every byte with the entry. |now| is filled on a mismatch too,
// for the caller's message. The result of end() is dropped because the caller asks expired()
// afterwards.
bool readsAgain(const RestoreEntry& entry, const NodeIdentity& identity, NodeBound& bound,
                std::string* now) {
    const std::string node = nodePath(entry.feature);
    bound.begin(node);
    SavedText read = saveTextOf(node, identity, kSavedTextLimit);
    bound.end();
    *now = read.text;
    return read.read && !read.tooLong && read.text == entry.text;
}

bool restoreOne(ITouchscreen& hal, const RestoreEntry& entry, NodeBound& bound) {
    const std::string node = nodePath(entry.feature);
    const std::string what = "cannot restore " + node + " to " + quoted(entry.text) + ": ";
    NodeIdentity identity;
    std::string why = refusal(entry.feature, node, &identity);
    if (!why.empty()) {
        fail(what + why);
        return false;
    }
    NodeStore store = storeOf(node);
    bound.begin(node);
    // The result is not used: the read that follows decides. After a timeout && skips that read,
    // so a node that hangs is not opened again.
    writeBack(node, identity, store, entry.text);
    bool inTime = bound.end();
    std::string now;
    bool back = inTime && readsAgain(entry, identity, bound, &now);
    const char* value = settingForText(entry.feature, entry.text);
    Setting setting;
    std::string error;
    // The checks run again right before the setter, and refresh |identity| for the read after it.
    // A gesture text "enable\n" that did not read back is thus set with "on", and must still read
    // exactly "enable\n".
    if (!back && inTime && store == NodeStore::kDriverNode && value != nullptr &&
        parseSetting(entry.feature, value, &setting, &error) &&
        refusal(entry.feature, node, &identity).empty()) {
        bound.begin(node);
        applySetting(hal, setting);
        back = bound.end() && readsAgain(entry, identity, bound, &now);
    }
    // Comes before |back|: a read that outlasted the bound fails the entry even if its text
    // matched.
    if (bound.expired()) {
        fail(what + bound.expiredText());
        return false;
    }
    if (!back) {
        // restore takes the text byte for byte: "1" is not the "1\n" a
        // node reads, and the word for what it reads now tells the two apart.
        fail(what + "it reads " + quoted(now) + " now; the text is taken byte for byte, and " +
             shellQuoted(restoreWord(entry.feature, now)) + " is the word that matches it");
        return false;
    }
    printf("restored %s: it reads %s again\n", node.c_str(), quoted(entry.text).c_str());
    return true;
}

}  // namespace

int runRestore(ITouchscreen& hal, const std::vector<RestoreEntry>& entries) {
    RunLock lock;
    std::string error;
    if (!lock.take("restore", &error)) {
        fail(error);
        return 1;
    }
    std::string distrust = untrustedFolders();
    if (!distrust.empty()) {
        fail("cannot restore: " + distrust);
        return 1;
    }
    NodeBound bound;
    // Goes before |bound| and |lock| do, so a stop signal held during the loop ends the tool only
    // after the last entry, unless the bound passed earlier.
    HeldSignals held;
    bool all = true;
    for (const RestoreEntry& entry : entries) {
        // An entry that fails for another reason does not stop the ones after it, but the exit
        // code is 1.
        if (bound.expired() || !restoreOne(hal, entry, bound)) all = false;
    }
    return all ? 0 : 1;
}

}  // namespace touchscreenctl
