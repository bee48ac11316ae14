#include "DoctorWrite.h"

#include "Documented.h"
#include "Escape.h"
#include "HalLog.h"
#include "HeldSignals.h"

namespace touchscreenctl {

namespace {

constexpr size_t kZoneReadLimit = 64;  // what the zone's getter hands back

// What the getter must give after |setting| took.
Reading expectedReading(const Setting& setting) {
    Reading expected;
    expected.feature = setting.feature;
    switch (setting.feature) {
        case Feature::kDoubleGesture:
        case Feature::kPen:
            expected.code = setting.enable ? 1 : 0;
            break;
        case Feature::kBigPalm:
        case Feature::kEdgeInhibition:
            expected.code = setting.number;
            break;
        case Feature::kEdgeGridZone:
            expected.code = 0;
            expected.text = setting.text.substr(0, kZoneReadLimit);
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
    std::string saved;
    Reading savedReading;
};

Attempt attempt(const Trip& trip, const std::string& value, bool readBack) {
    Attempt result;
    result.value = value;
    Setting setting;
    std::string error;
    if (!parseSetting(trip.node.feature, value, &setting, &error)) {
        result.reason = error;
        return result;
    }
    clearHalFailure();
    result.took = applySetting(trip.hal, setting);
    if (!result.took) {
        result.reason = lastHalFailure();
        return result;
    }
    if (!readBack) return result;
    result.textAfter = saveText(trip.node.node, kSavedTextLimit).text;
    Reading expected = expectedReading(setting);
    Reading got = readFeature(trip.hal, trip.node.feature);
    if (!sameReading(got, expected)) {
        result.reason = "read back " + shown(got) + ", not " + shown(expected);
    }
    return result;
}

// For a driver that reads back words, or a text that does not follow
// writes: the HAL's setter for the state the getter gave before, where that
// state names one value. False when there is none or it did not take.
bool setSavedState(const Trip& trip, std::string* what) {
    const Reading& saved = trip.savedReading;
    const char* value = nullptr;
    if (saved.feature == Feature::kDoubleGesture && saved.ok()) {
        value = saved.code == 1 ? "on" : "off";
    } else if (saved.feature == Feature::kPen && saved.code == 0) {
        value = "off";  // on names no pen: b or c is not known
    }
    Setting setting;
    std::string error;
    if (value == nullptr || !parseSetting(saved.feature, value, &setting, &error) ||
        !applySetting(trip.hal, setting)) {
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
void restore(const Trip& trip, RestoreFacts* facts) {
    const std::string& node = trip.node.node;
    if (writeBack(node, facts->store, trip.saved)) {
        facts->way =
                facts->store == NodeStore::kPlainFile ? RestoreWay::kFileBytes : RestoreWay::kText;
        facts->lastWrite = "its saved text " + quoted(trip.saved);
    }
    SavedText now = saveText(node, kSavedTextLimit);
    std::string what;
    if (facts->store == NodeStore::kDriverNode &&
        (!now.read || now.text != trip.saved || !facts->readBacksMatched) &&
        setSavedState(trip, &what)) {
        facts->way = RestoreWay::kSetter;
        facts->lastWrite = what;
        now = saveText(node, kSavedTextLimit);
    }
    facts->nowRead = now.read && !now.tooLong;
    facts->now = now.text;
    facts->halAgrees = sameReading(readFeature(trip.hal, trip.node.feature), trip.savedReading);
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
void roundTrip(ITouchscreen& hal, const NodeReport& node, WriteReport* report) {
    SavedText saved = saveText(node.node, kSavedTextLimit);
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
    Trip trip{hal, node, saved.text, readFeature(hal, node.feature)};
    const Documented& doc = documented(node.feature);
    std::vector<std::string> values(doc.values.begin(), doc.values.end());
    if (node.feature == Feature::kEdgeGridZone) values = {saved.text};
    for (const std::string& value : values) report->values.push_back(attempt(trip, value, true));
    for (const char* value : doc.outside) report->outside.push_back(attempt(trip, value, false));
    RestoreFacts facts;
    facts.store = storeOf(node.node);
    facts.saved = saved.text;
    learnFromAttempts(*report, &facts);
    restore(trip, &facts);
    reportRestore(trip, facts, report);
    judgeAttempts(node.feature, doc, report);
}

std::string notAFile(NodeKind kind) {
    if (kind == NodeKind::kMissing) return "not tried: the node is missing";
    if (kind == NodeKind::kUnknown) return "not tried: the node cannot be looked at";
    return std::string("not tried: the node is a ") + kindName(kind) + ", not a regular file";
}

}  // namespace

WriteReport tryFeature(ITouchscreen& hal, const NodeReport& node) {
    WriteReport report;
    if (node.kind != NodeKind::kFile) {
        report.notTried = notAFile(node.kind);
        return report;
    }
    if (node.openReadWrite != 0) {
        report.notTried = "not tried: the node cannot be opened read-write";
        return report;
    }
    HeldSignals held;
    roundTrip(hal, node, &report);
    return report;
}

}  // namespace touchscreenctl
