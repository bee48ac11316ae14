#include "DoctorWrite.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "Documented.h"
#include "Escape.h"
#include "HalLog.h"

namespace touchscreenctl {

namespace {

constexpr size_t kZoneReadLimit = 64;  // what the zone's getter hands back

// Holds off the signals that end the tool while a node is not as it was
// found; they arrive once the text is back.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &held, &saved_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t saved_;
};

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

Attempt attempt(ITouchscreen& hal, Feature feature, const std::string& value, bool readBack) {
    Attempt result;
    result.value = value;
    Setting setting;
    std::string error;
    if (!parseSetting(feature, value, &setting, &error)) {
        result.reason = error;
        return result;
    }
    clearHalFailure();
    result.took = applySetting(hal, setting);
    if (!result.took) {
        result.reason = lastHalFailure();
        return result;
    }
    if (!readBack) return result;
    Reading expected = expectedReading(setting);
    Reading got = readFeature(hal, feature);
    if (got.code != expected.code || got.text != expected.text) {
        result.reason = "read back " + shown(got) + ", not " + shown(expected);
    }
    return result;
}

bool writeText(const char* node, const std::string& text) {
    int fd = open(node, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    ssize_t count = write(fd, text.data(), text.size());
    close(fd);
    return count == static_cast<ssize_t>(text.size());
}

bool textIs(const char* node, const std::string& text, std::string* now) {
    int err = 0;
    return readNodeText(node, now, &err) && *now == text;
}

// The node's own text first; a driver that reads back words rather than the
// command it takes gets the command for the state it was in.
bool restore(ITouchscreen& hal, const char* node, const std::string& saved,
             const Reading& savedReading, std::string* now) {
    (void)writeText(node, saved);
    if (textIs(node, saved, now)) return true;
    if (savedReading.feature == Feature::kDoubleGesture && savedReading.ok()) {
        (void)hal.setDoubleGesture(savedReading.code == 1);
    } else if (savedReading.feature == Feature::kPen && savedReading.code == 0) {
        (void)hal.setPenMode(false, 0);
    }
    return textIs(node, saved, now);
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
    std::string saved;
    int err = 0;
    if (!readNodeText(node.node, &saved, &err)) {
        report->notTried = "not tried: cannot read it: " + describeErrno(err);
        return;
    }
    report->tried = true;
    Reading savedReading = readFeature(hal, node.feature);
    const Documented& doc = documented(node.feature);
    std::vector<std::string> values(doc.values.begin(), doc.values.end());
    if (node.feature == Feature::kEdgeGridZone) values = {saved};
    for (const std::string& value : values) {
        report->values.push_back(attempt(hal, node.feature, value, true));
    }
    for (const char* value : doc.outside) {
        report->outside.push_back(attempt(hal, node.feature, value, false));
    }
    std::string now;
    report->restored = restore(hal, node.node.c_str(), saved, savedReading, &now);
    if (!report->restored) {
        report->restoreProblem =
                "it read " + quoted(saved) + " before and reads " + quoted(now) + " now";
        report->findings.push_back({"cannot put its text back: " + report->restoreProblem,
                                    {"write " + quoted(saved) + " to it"}});
    }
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
    SignalsHeld held;
    roundTrip(hal, node, &report);
    return report;
}

}  // namespace touchscreenctl
