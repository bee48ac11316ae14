#include "DoctorWrite.h"

#include "Documented.h"
#include "Escape.h"
#include "HalLog.h"
#include "HeldSignals.h"
#include "RunLock.h"
#include "TrustedPath.h"

namespace touchscreenctl {

namespace {

using ::vendor::orvane::hardware::touchscreen::features::FeatureKind;
using ::vendor::orvane::hardware::touchscreen::features::featureRow;

// The HAL writes the file that the run's lock holds: it must be the one
// doctor looked at.
bool lockedAsLooked(const NodeReport& node) {
    const RunLock* lock = heldRunLock();
    return lock == nullptr || lock->holds(node.feature, node.identity);
}

// What the getter must give after |setting| took.
Reading expectedReading(const Setting& setting) {
    Reading expected;
    expected.feature = setting.feature;
    switch (featureRow(setting.feature).kind) {
        case FeatureKind::kOnOffText:
        case FeatureKind::kPen:
            expected.code = setting.enable ? 1 : 0;
            break;
        case FeatureKind::kStates:
            expected.code = setting.number;
            break;
        case FeatureKind::kText:
            expected.code = 0;
            // What the zone's getter hands back.
            expected.text = setting.text.substr(
                    0, static_cast<size_t>(featureRow(setting.feature).readLimit));
            break;
    }
    return expected;
}

std::string shown(const Reading& reading) {
    if (reading.feature == Feature::kEdgeGridZone) return quoted(reading.text);
    return meaning(reading) + " (code " + std::to_string(reading.code) + ")";
}

bool sameReading(const Reading& a, const Reading& b) {
    return a.code == b.code && a.text == b.text;
}

// One node's round trip: what it was, and what doctor learns on the way.
struct Trip {
    ITouchscreen& hal;
    const NodeReport& node;
    NodeBound& bound;
    std::string saved;
    Reading savedReading;
    std::string stopped;  // why the round trip ended early, or empty
};

// Runs one node operation under the bound; false, with the round trip
// stopped, when it did not return within it.
template <typename Operation>
bool bounded(Trip& trip, Operation operation) {
    if (!trip.stopped.empty()) return false;
    trip.bound.begin(trip.node.node);
    operation();
    if (trip.bound.end()) return true;
    trip.stopped = trip.bound.expiredText();
    return false;
}

// What stands at the node's path now, when it is not the file doctor looked
// at; empty while it is.
std::string replacement(const NodeReport& node) {
    NodeIdentity now;
    std::string distrust = untrustedNode(node.node);
    if (identityOf(node.node, &now) && now == node.identity && distrust.empty() &&
        lockedAsLooked(node)) {
        return "";
    }
    return node.node + " was replaced during the run" +
           (distrust.empty() ? std::string("") : ": " + distrust);
}

// The HAL opens by path, so before each of its calls the path must still
// name the node: a file swapped in meanwhile ends the round trip.
template <typename Operation>
bool boundedHal(Trip& trip, Operation operation) {
    if (trip.stopped.empty()) trip.stopped = replacement(trip.node);
    return bounded(trip, operation);
}

Attempt attempt(Trip& trip, const std::string& value, bool readBack) {
    Attempt result;
    result.value = value;
    Setting setting;
    std::string error;
    if (!parseSetting(trip.node.feature, value, &setting, &error)) {
        result.reason = error;
        return result;
    }
    clearHalFailure();
    if (!boundedHal(trip, [&] { result.took = applySetting(trip.hal, setting); })) {
        result.reason = trip.stopped;
        return result;
    }
    if (!result.took) {
        result.reason = lastHalFailure();
        return result;
    }
    if (!readBack) return result;
    bounded(trip, [&] {
        result.textAfter = saveTextOf(trip.node.node, trip.node.identity, kSavedTextLimit).text;
    });
    Reading expected = expectedReading(setting);
    Reading got;
    if (!boundedHal(trip, [&] { got = readFeature(trip.hal, trip.node.feature); })) {
        result.reason = trip.stopped;
        return result;
    }
    if (!sameReading(got, expected)) {
        result.reason = "read back " + shown(got) + ", not " + shown(expected);
    }
    return result;
}

// For a driver that reads back words, or a text that does not follow
// writes: the HAL's setter for the state the getter gave before, where that
// state names one value. False when there is none or it did not take.
bool setSavedState(Trip& trip, std::string* what) {
    const Reading& saved = trip.savedReading;
    const char* value = nullptr;
    if (saved.feature == Feature::kDoubleGesture && saved.ok()) {
        value = saved.code == 1 ? "on" : "off";
    } else if (saved.feature == Feature::kPen && saved.code == 0) {
        value = "off";  // on names no pen: b or c is not known
    }
    Setting setting;
    std::string error;
    bool took = false;
    if (value == nullptr || !parseSetting(saved.feature, value, &setting, &error) ||
        !boundedHal(trip, [&] { took = applySetting(trip.hal, setting); }) || !took) {
        return false;
    }
    *what = quoted(value) + ", its saved state, through the HAL";
    return true;
}

// What the values set tell about the node's text, and the last write that
// took among them.
void learnFromAttempts(const WriteReport& report, RestoreFacts* facts) {
    for (const Attempt& value : report.values) {
        if (!value.took) continue;
        if (!value.reason.empty()) facts->readBacksMatched = false;
        if (value.textAfter == facts->saved) ++facts->savedTextSeen;
    }
    for (const auto* list : {&report.values, &report.outside}) {
        for (const Attempt& value : *list) {
            if (!value.took) continue;
            facts->way = RestoreWay::kLastValue;
            facts->lastWrite = quoted(value.value);
        }
    }
}

// The saved text first; for a driver's node whose text does not show it
// back, then the HAL's setter for the saved state.
void restore(Trip& trip, RestoreFacts* facts) {
    const std::string& node = trip.node.node;
    bool written = false;
    bounded(trip, [&] { written = writeBack(node, trip.node.identity, facts->store, trip.saved); });
    if (written) {
        facts->way =
                facts->store == NodeStore::kPlainFile ? RestoreWay::kFileBytes : RestoreWay::kText;
        facts->lastWrite = "its saved text " + quoted(trip.saved);
    }
    SavedText now;
    bounded(trip, [&] { now = saveTextOf(node, trip.node.identity, kSavedTextLimit); });
    std::string what;
    if (facts->store == NodeStore::kDriverNode &&
        (!now.read || now.text != trip.saved || !facts->readBacksMatched) &&
        setSavedState(trip, &what)) {
        facts->way = RestoreWay::kSetter;
        facts->lastWrite = what;
        bounded(trip, [&] { now = saveTextOf(node, trip.node.identity, kSavedTextLimit); });
    }
    facts->nowRead = now.read && !now.tooLong;
    facts->now = now.text;
    Reading reading;
    boundedHal(trip, [&] { reading = readFeature(trip.hal, trip.node.feature); });
    facts->halAgrees = sameReading(reading, trip.savedReading);
}

// A round trip that ended early: the node did not answer, or something else
// took its place. Nothing more is written to its path; the saved text, as
// printed before the first write, is what puts it back.
void reportStopped(const Trip& trip, WriteReport* report) {
    report->stopped = true;
    report->unverified = true;
    report->restoreProblem = trip.stopped + "; its saved text was " + quoted(trip.saved);
    report->findings.push_back(
            {trip.stopped + "; doctor --write stopped, and it may not be back",
             {"put it back with the restore command printed before the first write once the "
              "node answers; a node that blocks its open or read is a fault of the driver's, "
              "anything else in its place must go"}});
}

void reportRestore(const Trip& trip, const RestoreFacts& facts, WriteReport* report) {
    RestoreVerdict verdict = judgeRestore(facts);
    report->restoredBy = facts.way;
    switch (verdict.result) {
        case Restored::kProven:
            report->restored = true;
            report->restoredHow = verdict.text;
            break;
        case Restored::kChanged:
            report->restoreProblem = verdict.text;
            report->findings.push_back({"cannot put its text back: " + verdict.text,
                                        {"write " + quoted(trip.saved) + " to it"}});
            break;
        case Restored::kUnverified:
            report->unverified = true;
            report->restoreProblem = verdict.text;
            report->findings.push_back(
                    {"cannot verify that it is back: " + verdict.text,
                     {"check the driver's state by other means: its text cannot show it"}});
            break;
    }
}

// The zone has no documented values: what is set is its own text, quoted.
std::string valueText(Feature feature, const std::string& value) {
    if (feature == Feature::kEdgeGridZone) return "its own zone " + quoted(value);
    return "the documented value " + value;
}

void judgeAttempts(Feature feature, const Documented& doc, WriteReport* report) {
    for (const Attempt& value : report->values) {
        std::string what = valueText(feature, value.value);
        std::string set = feature == Feature::kEdgeGridZone ? quoted(value.value) : value.value;
        if (!value.took) {
            report->findings.push_back({"the driver refused " + what + ": " + value.reason,
                                        {"the driver must take " + set}});
        } else if (!value.reason.empty()) {
            report->findings.push_back({"after set " + set + " the HAL " + value.reason,
                                        {std::string("the driver must report ") + doc.readBack}});
        }
    }
    for (const Attempt& value : report->outside) {
        if (!value.took) continue;
        report->findings.push_back(
                {"the driver took " + value.value + ", outside " + std::to_string(doc.lowest) +
                         " to " + std::to_string(doc.highest) + ", and the HAL reported success",
                 {"the driver must refuse " + value.value + " (EINVAL)"}});
    }
}

// Runs with the signals held.
void roundTrip(ITouchscreen& hal, const NodeReport& node, const SavedText& saved, NodeBound& bound,
               WriteReport* report) {
    if (saved.replaced) {
        report->notTried = "not tried: " + node.node + " was replaced after doctor looked at it";
        report->findings.push_back({node.node + " was replaced during the run, before its text "
                                                "was saved",
                                    {"find what replaced it; nothing was written to it"}});
        return;
    }
    if (!saved.read) {
        report->notTried = "not tried: cannot read it: " + describeErrno(saved.err);
        return;
    }
    if (saved.tooLong) {
        report->notTried = "not tried: its text is longer than the " +
                           std::to_string(kSavedTextLimit) +
                           " bytes that doctor saves and puts back";
        return;
    }
    report->tried = true;
    Trip trip{hal, node, bound, saved.text, {}, {}};
    boundedHal(trip, [&] { trip.savedReading = readFeature(hal, node.feature); });
    const Documented& doc = documented(node.feature);
    std::vector<std::string> values(doc.values.begin(), doc.values.end());
    if (node.feature == Feature::kEdgeGridZone) values = {saved.text};
    for (const std::string& value : values) {
        if (trip.stopped.empty()) report->values.push_back(attempt(trip, value, true));
    }
    for (const std::string& value : doc.outside) {
        if (trip.stopped.empty()) report->outside.push_back(attempt(trip, value, false));
    }
    RestoreFacts facts;
    facts.store = storeOf(node.node);
    facts.saved = saved.text;
    learnFromAttempts(*report, &facts);
    // A node that did not answer is not written again; one that was
    // replaced gets its text back only where the path still names it.
    if (!trip.bound.expired()) restore(trip, &facts);
    if (!trip.stopped.empty()) {
        reportStopped(trip, report);
        return;
    }
    reportRestore(trip, facts, report);
    judgeAttempts(node.feature, doc, report);
}

std::string notAFile(NodeKind kind) {
    if (kind == NodeKind::kMissing) return "not tried: the node is missing";
    if (kind == NodeKind::kUnknown) return "not tried: the node cannot be looked at";
    return std::string("not tried: the node is a ") + kindName(kind) + ", not a regular file";
}

}  // namespace

std::string whyNotTried(const NodeReport& node) {
    if (node.kind != NodeKind::kFile) return notAFile(node.kind);
    if (!node.distrust.empty()) return "not tried: " + node.distrust;
    if (!lockedAsLooked(node)) {
        return "not tried: " + node.node + " is not the file that the run locked: it was replaced";
    }
    if (node.openReadWrite != 0) return "not tried: the node cannot be opened read-write";
    return "";
}

WriteReport tryFeature(ITouchscreen& hal, const NodeReport& node, const SavedText& saved,
                       NodeBound& bound) {
    WriteReport report;
    report.notTried = whyNotTried(node);
    if (!report.notTried.empty()) return report;
    HeldSignals held;
    roundTrip(hal, node, saved, bound, &report);
    return report;
}

bool writable(const NodeReport& node) {
    return whyNotTried(node).empty();
}

}  // namespace touchscreenctl
