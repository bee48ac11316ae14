#include "Findings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DeviceExpectations.h"
#include "Documented.h"
#include "Escape.h"
#include "HalLog.h"

namespace touchscreenctl {

namespace {

constexpr char kNotExposed[] = "the driver does not expose this node";

constexpr mode_t kOthersRead = 04;
constexpr mode_t kOthersWrite = 02;

struct SpecialBit {
    mode_t bit;
    const char* name;
};

constexpr SpecialBit kSpecialBits[] = {
        {S_ISUID, "setuid"},
        {S_ISGID, "setgid"},
        {S_ISVTX, "sticky"},
};

// The bytes of a node that the HAL's readInt parses.
constexpr size_t kIntegerTextSize = 20;

// Whether the bytes readInt parses begin, after atoi's white space and a sign,
// with a digit. Without one the HAL reads state 0, which no code can show.
bool hasLeadingNumber(const std::string& text) {
    const std::string head = text.substr(0, kIntegerTextSize);
    size_t at = head.find_first_not_of(" \t\n\v\f\r");
    if (at != std::string::npos && (head[at] == '+' || head[at] == '-')) ++at;
    return at < head.size() && head[at] >= '0' && head[at] <= '9';
}

// A link to nothing names no node of the driver's; anything else stands
// where the driver's node should be.
std::string kindFix(const NodeReport& report) {
    if (report.kind == NodeKind::kDanglingLink) return kNotExposed;
    return std::string("find what put a ") + kindName(report.kind) + " at " +
           devicePath(report.node) + "; the driver's node there must be a regular file";
}

// A node that is not a regular file is judged on that alone.
bool judgeKind(NodeReport* report) {
    switch (report->kind) {
        case NodeKind::kFile:
            return true;
        case NodeKind::kMissing:
            report->findings.push_back({report->node + " does not exist", {kNotExposed}});
            return false;
        case NodeKind::kUnknown:
            report->findings.push_back(
                    {"cannot look at " + report->node + ": " + describeErrno(report->statErr), {}});
            return false;
        default:
            report->findings.push_back(
                    {std::string("it is a ") + kindName(report->kind) + ", not a regular file",
                     {kindFix(*report)}});
            return false;
    }
}

// The .rc file's lines that leave the node as it leaves it: its chown where
// the node is someone else's, its chmod where the mode is another.
std::vector<std::string> rcFixes(const NodeReport& report) {
    std::vector<std::string> fixes;
    if (report.owner != kServiceUid || report.group != kServiceGid) {
        fixes.push_back(chownLine(report.node));
    }
    if (report.mode != kNodeMode) fixes.push_back(chmodLine(report.node));
    return fixes;
}

void judgeService(NodeReport* report) {
    if (report->serviceReadWrite) return;
    std::string who =
            std::string("the service (user ") + kServiceUser + ", group " + kServiceGroup + ")";
    std::string what = report->serviceRead    ? who + " may read it but not write it"
                       : report->serviceWrite ? who + " may write it but not read it"
                                              : who + " may not open it";
    report->findings.push_back({what + "; the HAL opens it read-write to set it", rcFixes(*report)});
}

void judgeLabel(NodeReport* report) {
    if (!report->selinux) return;
    if (!report->labelError.empty()) {
        report->findings.push_back({"cannot read its SELinux label: " + report->labelError, {}});
    } else if (report->label != kNodeLabel) {
        report->findings.push_back(
                {"its SELinux label is " + quoted(report->label) + ", not " + kNodeLabel,
                 {genfsLine(report->node)}});
    }
}

std::string othersText(mode_t mode) {
    bool read = (mode & kOthersRead) != 0;
    bool write = (mode & kOthersWrite) != 0;
    if (!read && !write) return "";
    return std::string("lets every process ") +
           (read && write ? "read and write"
            : read        ? "read"
                          : "write") +
           " it, where only the service should";
}

// "has the setuid bit", "has the setgid and sticky bits"
std::string specialText(mode_t mode) {
    std::vector<const char*> names;
    for (const SpecialBit& special : kSpecialBits) {
        if ((mode & special.bit) != 0) names.push_back(special.name);
    }
    if (names.empty()) return "";
    std::string text = "has the ";
    for (size_t i = 0; i < names.size(); ++i) {
        const char* between = i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
        text += std::string(between) + names[i];
    }
    return text + (names.size() == 1 ? " bit" : " bits") + ", which no node needs";
}

// A node that every process may read or write lets anyone see or change
// the panel's state behind the service.
void judgeOpenMode(NodeReport* report) {
    std::string others = othersText(report->mode);
    std::string special = specialText(report->mode);
    if (others.empty() && special.empty()) return;
    char mode[8];
    (void)snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(report->mode));
    std::string what = std::string("its mode ") + mode + " " + others +
                       (others.empty() || special.empty() ? "" : ", and ") + special;
    report->findings.push_back({what, rcFixes(*report)});
}

// When the mode lets the service in but this process is kept out, either
// this process is someone else or the driver itself refuses.
std::string openFix(const NodeReport& report) {
    uid_t self = geteuid();
    if (self != 0 && self != kServiceUid && report.serviceReadWrite) {
        return "run doctor as root or as the service's user to see what the service sees";
    }
    return report.serviceReadWrite ? "the driver refuses the open: see its open handler" : "";
}

void judgeOpen(NodeReport* report, int err, const char* how) {
    if (err == 0 || err == kNotTried) return;
    Finding finding{std::string("this process cannot open it ") + how + ": " + describeErrno(err),
                    {}};
    // A read-only mount refuses every write, whatever the driver would do.
    std::string fix = err == EROFS ? "its file system is mounted read-only: mount it read-write"
                                   : openFix(*report);
    if (!fix.empty()) finding.fixes.push_back(fix);
    report->findings.push_back(finding);
}

void judgeReading(NodeReport* report) {
    if (report->openRead == 0 && !report->textRead) {
        report->findings.push_back({"reading it fails: " + describeErrno(report->textErr),
                                    {"the driver fails the read: see its read handler"}});
    }
    if (!report->halRead || !report->textRead) return;
    const Reading& reading = report->reading;
    const Documented& doc = documented(reading.feature);
    std::string got = "the HAL's getter makes " + meaning(reading) + " (code " +
                      std::to_string(reading.code) + ") of " + quotedStart(report->text);
    if (!reading.ok()) {
        std::string why = report->halFailure.empty() ? "" : ": " + report->halFailure;
        report->findings.push_back(
                {got + why, {std::string("the driver must report ") + doc.readBack}});
    } else if (reading.code < doc.lowest || reading.code > doc.highest) {
        report->findings.push_back({got + ", outside " + std::to_string(doc.lowest) + " to " +
                                            std::to_string(doc.highest),
                                    {std::string("the driver must report ") + doc.readBack}});
    } else if (readsInteger(reading.feature) && !hasLeadingNumber(report->text)) {
        report->findings.push_back({got + ", which has no leading number",
                                    {std::string("the driver must report ") + doc.readBack}});
    }
}

// The zone's getter hands back the text up to its first zero byte, so a
// driver that reports one loses the rest of its zone.
void judgeZoneCut(NodeReport* report) {
    const std::string& got = report->reading.text;
    const std::string& text = report->text;
    if (report->feature != Feature::kEdgeGridZone || !report->halRead || !report->textRead ||
        !report->reading.ok() || got.size() >= text.size() || text[got.size()] != '\0' ||
        text.compare(0, got.size(), got) != 0) {
        return;
    }
    report->findings.push_back({"the HAL's getter cuts the zone at its zero byte: it hands back " +
                                        quoted(got) + " of " + quotedStart(text),
                                {"the driver must report the zone text without a zero byte"}});
}

// The getter hands back at most 64 bytes: from 64 on, a caller cannot tell
// the zone from its start.
void judgeZoneLength(NodeReport* report) {
    constexpr size_t kGetterLimit = 64;
    if (report->feature != Feature::kEdgeGridZone || !report->textRead ||
        report->text.size() < kGetterLimit) {
        return;
    }
    report->findings.push_back({"the zone is " + std::to_string(report->text.size()) +
                                        " bytes, and the HAL's getter hands back at most " +
                                        std::to_string(kGetterLimit) +
                                        ", so a caller cannot tell it whole",
                                {"the driver must report a zone shorter than " +
                                 std::to_string(kGetterLimit) + " bytes"}});
}

}  // namespace

void judgeNode(NodeReport* report) {
    if (!judgeKind(report)) return;
    // Owner, mode and label are then another file's: a chown or chmod line
    // for the node's path would change that file, so the finding is the
    // path alone.
    if (!report->distrust.empty()) {
        report->findings.push_back(
                {"a write by its path could reach another file: " + report->distrust,
                 {"the driver's node must stand at " + devicePath(report->node) +
                  " itself; remove what stands there in its place"}});
        return;
    }
    judgeService(report);
    judgeOpenMode(report);
    judgeLabel(report);
    judgeOpen(report, report->openRead, "read-only");
    judgeOpen(report, report->openReadWrite, "read-write");
    judgeReading(report);
    judgeZoneCut(report);
    judgeZoneLength(report);
}

}  // namespace touchscreenctl
