#include "Commands.h"

#include <sys/vfs.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DebugCommand.h"
#include "Escape.h"
#include "HalLog.h"
#include "doctor/Doctor.h"
#include "doctor/NodeBound.h"
#include "doctor/Restore.h"
#include "doctor/RunLock.h"
#include "doctor/TrustedPath.h"

namespace touchscreenctl {

namespace {

constexpr int kExitFailure = 1;
// statfs's f_type of a FUSE file system, as the simulated panel is.
constexpr long kFuseMagic = 0x65735546;

// A failed statfs counts as "not FUSE". The cast is there because the type of f_type differs
// between platforms.
bool onFuse(const char* path) {
    struct statfs fs = {};
    return statfs(path, &fs) == 0 && static_cast<long>(fs.f_type) == kFuseMagic;
}

// Goes from the most exact reason to the vaguest: what the HAL itself reported, then what the code
// tells, then a plain statement that the read failed. |halFailure| is empty when the HAL reported
// nothing.
std::string whyUnreadable(const Reading& reading, const std::string& halFailure) {
    if (!halFailure.empty()) return halFailure;
    if (reading.code == kCodeUnrecognised) {
        return std::string("the HAL does not recognise the text of ") + nodePath(reading.feature);
    }
    // The read worked, as no error line says otherwise, but gave a number below 0.
    if (readsInteger(reading.feature)) {
        return std::string("the HAL read a negative number from ") + nodePath(reading.feature);
    }
    return std::string("the HAL could not read ") + nodePath(reading.feature);
}

// Prints the features one line or one JSON object each, then a reason on
// stderr for each that failed.
int showFeatures(ITouchscreen& hal, const std::vector<Feature>& features, bool json) {
    std::vector<std::string> failures;
    if (json) printf("{\"features\": [\n");
    for (size_t i = 0; i < features.size(); ++i) {
        // Without this, a feature that fails silently would be given the reason of one read before
        // it.
        clearHalFailure();
        Reading reading = readFeature(hal, features[i]);
        if (json) {
            printf("  %s%s\n", readingJson(reading).c_str(), i + 1 < features.size() ? "," : "");
        } else {
            printf("%s\n", readingLine(reading).c_str());
        }
        // A failed feature is still printed above in its place, so the output has an entry for
        // each feature asked for. lastHalFailure must be read now, before the next round clears
        // it.
        if (!reading.ok()) {
            failures.push_back(std::string("cannot get ") + featureName(features[i]) + ": " +
                               whyUnreadable(reading, lastHalFailure()));
        }
    }
    if (json) printf("]}\n");
    (void)fflush(stdout);
    // Held back until standard output has been flushed, so that the reasons follow the whole list
    // and do not land inside it when both streams go to one terminal.
    for (const std::string& failure : failures) fail(failure);
    return failures.empty() ? 0 : kExitFailure;
}

// What keeps a set from writing through the node's path: another writer of
// the same nodes, a folder or a node that someone else could swap. Empty
// when there is nothing.
std::string setRefusal(const Options& options, RunLock* lock) {
    std::string what = "set " + describeSetting(options.setting, options.value);
    std::string error;
    if (!lock->take(what, &error)) return error;
    std::string distrust = untrustedFolders();
    const char* node = nodePath(options.setting.feature);
    if (distrust.empty()) distrust = untrustedNode(node);
    // A node that is there is written only as the file the lock holds; a
    // missing one fails in the HAL's open, which says so.
    NodeIdentity identity;
    if (distrust.empty() && identityOf(node, &identity) &&
        !lock->holds(options.setting.feature, identity)) {
        distrust = std::string(node) + " is not a regular file that could be locked";
    }
    return distrust.empty() ? "" : "cannot " + what + ": " + distrust;
}

int setFeature(ITouchscreen& hal, const Options& options) {
    std::string what = describeSetting(options.setting, options.value);
    // Declared here so that it lives until the function returns, past the HAL call.
    RunLock lock;
    std::string refused = setRefusal(options, &lock);
    if (!refused.empty()) {
        fail(refused);
        return kExitFailure;
    }
    clearHalFailure();
    NodeBound bound;
    // begin and end enclose the HAL call and nothing else, so the bound applies to that call
    // alone.
    bound.begin(nodePath(options.setting.feature));
    bool took = applySetting(hal, options.setting);
    // Asked before |took|: once the bound has expired, its text is the reason to give, whatever
    // the call returned.
    if (!bound.end()) {
        fail("cannot set " + what + ": " + bound.expiredText());
        return kExitFailure;
    }
    if (!took) {
        std::string why = lastHalFailure();
        fail("cannot set " + what + ": " + (why.empty() ? "the HAL reported a failure" : why));
        return kExitFailure;
    }
    printf("set %s\n", what.c_str());
    // Only a remark: the exit status stays 0. The file system is asked, not options.simulate,
    // because the cause lies in FUSE.
    if (options.setting.feature == Feature::kEdgeGridZone && options.setting.text.empty() &&
        onFuse(nodePath(Feature::kEdgeGridZone))) {
        printf("note: an empty write never reaches a FUSE file system such as the simulated "
               "panel, so its zone is unchanged\n");
    }
    return 0;
}

std::vector<Feature> allFeatures() {
    std::vector<Feature> features;
    features.reserve(kFeatureCount);
    // Relies on the values of Feature running from 0 to kFeatureCount - 1 without a gap.
    for (int i = 0; i < kFeatureCount; ++i) features.push_back(static_cast<Feature>(i));
    return features;
}

}  // namespace

// What the command line or a tree named may hold anything a terminal
// obeys: the line stays one line, and sends none of it.
void fail(const std::string& message) {
    (void)fprintf(stderr, "touchscreenctl: %s\n", terminalSafe(message).c_str());
}

int runCommand(ITouchscreen& hal, const Options& options) {
    switch (options.command) {
        case Command::kStatus:
            return showFeatures(hal, allFeatures(), options.json);
        case Command::kGet:
            return showFeatures(hal, {options.feature}, options.json);
        case Command::kSet:
            return setFeature(hal, options);
        case Command::kDoctor:
            return runDoctor(hal, options.json, options.write);
        case Command::kDebug:
            return runDebug(hal, options.debugOptions);
        case Command::kRestore:
            return runRestore(hal, options.restores);
        // No HAL call belongs to these two, so they end with status 0. With each Command named and
        // no default, a compiler can warn when a new one is not handled.
        case Command::kHelp:
        case Command::kVersion:
            break;
    }
    return 0;
}

}  // namespace touchscreenctl
