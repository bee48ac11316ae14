/*
 * Carries out a chown or chmod line of an init script that has already been split into words. The
 * first word and the number of words choose the branch, and the last word is the path. A branch
 * returns true once its system call succeeds; a failed call falls through to the end, where errno
 * becomes |why|.
 */
#include "InitCommands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Checks.h"
#include "HalCalls.h"

namespace {

// The users and groups that the init script may name here.
bool idOf(const std::string& name, uid_t* id) {
    static const struct {
        const char* name;
        uid_t id;
    } kIds[] = {{"root", 0}, {"system", kSystemId}};
    for (const auto& known : kIds) {
        if (name == known.name) {
            *id = known.id;
            return true;
        }
    }
    return false;
}

}  // namespace

bool isDriverNode(const std::string& path) {
    for (const NodeMethods& m : nodeMethods()) {
        if (path == "/proc/" + std::string(m.node)) return true;
    }
    return false;
}

bool runInitCommand(const std::vector<std::string>& words, std::string* why) {
    // |words| must hold at least one word, since back() needs an element.
    const std::string& path = words.back();
    if (words[0] == "chown" && (words.size() == 3 || words.size() == 4)) {
        uid_t user = 0;
        // A group of -1 tells chown to leave the group as it is, for the form without GROUP.
        uid_t group = static_cast<uid_t>(-1);
        if (!idOf(words[1], &user) || (words.size() == 4 && !idOf(words[2], &group))) {
            *why = "a user or group other than root and system";
            return false;
        }
        if (chown(path.c_str(), user, group) == 0) return true;
    } else if (words[0] == "chmod" && words.size() == 3) {
        char* end = nullptr;
        long mode = strtol(words[1].c_str(), &end, 8);
        // "0660" is read in base 8 as 432, while "0680" stops at the 8 and is refused.
        if (words[1].empty() || *end != '\0' || mode < 0 || mode > 07777) {
            *why = "not an octal mode";
            return false;
        }
        if (chmod(path.c_str(), static_cast<mode_t>(mode)) == 0) return true;
    } else {
        *why = "not a chown or chmod line init takes";
        return false;
    }
    *why = strerror(errno);
    return false;
}
