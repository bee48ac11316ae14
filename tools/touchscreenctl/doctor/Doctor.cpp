#include "Doctor.h"

#include <climits>
#include <cstdlib>

#include "Commands.h"
#include "DoctorReport.h"
#include "DoctorWrite.h"
#include "Findings.h"
#include "NodeBound.h"
#include "NodeCheck.h"
#include "RestoreRecord.h"
#include "RunLock.h"
#include "SavedTexts.h"
#include "TrustedPath.h"

namespace touchscreenctl {

namespace {

// Every node's text before the first write, so that the restore command
// printed from them can put them back after a kill.
std::vector<SavedText> saveAll(const std::vector<DoctorEntry>& entries, NodeBound& bound) {
    // One slot per entry, so that saved[i] belongs to entries[i]; a node that is not writable
    // keeps an empty slot.
    std::vector<SavedText> saved(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!writable(entries[i].node)) continue;
        bound.begin(entries[i].node.node);
        saved[i] = saveTextOf(entries[i].node.node, entries[i].node.identity, kSavedTextLimit);
        if (!bound.end()) break;
    }
    return saved;
}

// The record is run later with sh, where the tool may not be on PATH (a
// host's build): it names this very program.
std::string recordedCommand(const std::string& command) {
    constexpr char kName[] = "touchscreenctl";
    char self[PATH_MAX];
    if (realpath("/proc/self/exe", self) == nullptr || command.rfind(kName, 0) != 0) {
        return command;
    }
    return shellQuoted(self) + command.substr(sizeof(kName) - 1);
}

// No node is written before its restore command is kept where the operator
// finds it: on stderr, or in the record file, or both; with neither, none.
std::string keepRestoreCommand(const std::string& command, RestoreRecord* record) {
    if (command.empty()) return "";
    std::string recordError;
    bool inFile = record->write(recordedCommand(command), &recordError);
    bool onStderr = printRestoreCommand(command, record->path());
    if (inFile || onStderr) return "";
    return "not tried: the restore command could be kept neither on stderr nor in a file (" +
           recordError + ")";
}

bool everyNodeBack(const std::vector<DoctorEntry>& entries) {
    for (const DoctorEntry& entry : entries) {
        if (entry.write.tried && !entry.write.restored) return false;
        if (entry.write.stopped) return false;
    }
    return true;
}

void writeAll(ITouchscreen& hal, std::vector<DoctorEntry>* entries, NodeBound& bound) {
    std::vector<SavedText> saved = saveAll(*entries, bound);
    RestoreRecord record;
    std::string unkept = keepRestoreCommand(restoreCommand(*entries, saved), &record);
    std::string ended;
    for (size_t i = 0; i < entries->size(); ++i) {
        DoctorEntry& entry = (*entries)[i];
        entry.written = true;
        if (!unkept.empty() && writable(entry.node)) {
            entry.write.notTried = unkept;
            entry.write.findings.push_back(
                    {unkept.substr(sizeof("not tried: ") - 1),
                     {"let stderr be written, or the folder " + recordFolder() + " be made"}});
        } else if (bound.expired()) {
            entry.write.notTried = "not tried: the run ended: " + bound.expiredText();
        } else if (!ended.empty()) {
            entry.write.notTried = "not tried: the run ended at " + ended;
        } else {
            entry.write = tryFeature(hal, entry.node, saved[i], bound);
            if (entry.write.stopped) ended = entry.node.node;
        }
    }
    if (everyNodeBack(*entries)) record.remove();
}

}  // namespace

int runDoctor(ITouchscreen& hal, bool json, bool write) {
    // For the whole run, so that another writer's writes never show in this
    // one's checks either.
    RunLock lock;
    std::string error;
    if (write && !lock.take("run doctor --write", &error)) {
        fail(error);
        return 1;
    }
    std::string distrust = write ? untrustedFolders() : "";
    if (!distrust.empty()) {
        fail("cannot run doctor --write: " + distrust);
        return 1;
    }
    NodeBound bound;
    std::vector<DoctorEntry> entries;
    for (int i = 0; i < kFeatureCount && !bound.expired(); ++i) {
        DoctorEntry entry;
        bound.begin(nodePath(static_cast<Feature>(i)));
        entry.node = checkNode(hal, static_cast<Feature>(i));
        bool inTime = bound.end();
        judgeNode(&entry.node);
        // This finding also makes the exit status 1, and the entry is still added, so the node
        // that hung is in the report.
        if (!inTime) {
            entry.node.findings.push_back(
                    {bound.expiredText() + "; doctor stopped here",
                     {"a node that blocks its open or read is a fault of the driver's; anything "
                      "else in its place, such as a FIFO, must go"}});
        }
        entries.push_back(entry);
    }
    if (write && !bound.expired()) writeAll(hal, &entries, bound);
    if (json) {
        printDoctorJson(entries);
    } else {
        printDoctorTable(entries);
    }
    return findingCount(entries) == 0 ? 0 : 1;
}

}  // namespace touchscreenctl
