#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace touchscreenctl {

// What holds a node's value. A driver's node (on proc, sysfs, or FUSE as the
// simulated panel is) has a state that its text reports and a write
// commands; a plain file has nothing but its bytes.
enum class NodeStore { kDriverNode, kPlainFile };

// A driver node unless the file system is known to keep plain files.
NodeStore storeOf(const std::string& path);

// The most doctor --write saves of a node's text, and so puts back.
constexpr size_t kSavedTextLimit = 4096;

// A node's text read as the HAL reads it, with one read, into room for one
// byte more than |limit|: a text that fills it is too long to be saved whole.
struct SavedText {
    bool read = false;
    int err = 0;  // when not read
    bool tooLong = false;
    bool replaced = false;  // the path names another file than the one expected
    std::string text;
};

SavedText saveText(const std::string& path, size_t limit);

// Which file a node is: what doctor looked at, to be told from anything put
// in its place since.
struct NodeIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const NodeIdentity& other) const {
        return dev == other.dev && ino == other.ino;
    }
};

// What |path| names now, following a link; false when nothing.
bool identityOf(const std::string& path, NodeIdentity* identity);

// saveText of the file |identity| names only: a path that names another
// one now is not read at all (|replaced|).
SavedText saveTextOf(const std::string& path, const NodeIdentity& identity, size_t limit);

// Puts |text| back with one write, into the file |identity| names only: the
// descriptor is checked before anything is written. A plain file is then cut
// to the text's length, so that it ends with exactly these bytes and is
// never empty in between. True when the write took it all.
bool writeBack(const std::string& path, const NodeIdentity& identity, NodeStore store,
               const std::string& text);

// How the node got back to its saved text, by the last write it took.
enum class RestoreWay {
    kNoWrite,    // none of doctor's writes took
    kFileBytes,  // a plain file rewritten with its bytes
    kText,       // its saved text written back
    kSetter,     // the HAL's setter, for the state it was in
    kLastValue,  // the last value set was its saved state
};

// What a round trip learnt that tells whether the node is back.
struct RestoreFacts {
    NodeStore store = NodeStore::kDriverNode;
    std::string saved;             // its text before
    bool nowRead = false;          // whether it could be read afterwards
    std::string now;               // its text afterwards
    bool readBacksMatched = true;  // every value that took read back, through the HAL, as set
    int savedTextSeen = 0;         // how many values that took left the saved text
    bool halAgrees = true;         // the HAL's getter gives what it gave before
    RestoreWay way = RestoreWay::kNoWrite;
    std::string lastWrite;  // the last write that took, for a finding
};

enum class Restored { kProven, kChanged, kUnverified };

struct RestoreVerdict {
    Restored result;
    std::string text;  // how, when proven; what is wrong otherwise
};

// The node is back only where its text shows it: a plain file's bytes, or
// the text of a driver node that followed every write and that only the
// saved state gives, with the HAL's getter agreeing.
RestoreVerdict judgeRestore(const RestoreFacts& facts);

// "file", "text", ... for JSON.
const char* restoreWayName(RestoreWay way);

}  // namespace touchscreenctl
