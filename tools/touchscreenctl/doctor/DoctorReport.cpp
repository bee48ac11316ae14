/*
 * Turns the entries gathered by a doctor run into output on stdout, as a table to read or as one
 * JSON object. It works from what the entries hold and does not touch the nodes again; only user
 * and group names are looked up here. Both formats draw on the same fields and on one count of
 * findings, so they agree on whether the nodes are usable. The small helpers each turn one field
 * or list into text, and printNode and jsonNode put these together for one entry.
 */
#include "DoctorReport.h"

#include <grp.h>
#include <pwd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "DeviceExpectations.h"
#include "Escape.h"
#include "HalLog.h"

namespace touchscreenctl {

namespace {

constexpr char kNoSelinux[] = "no SELinux here";

// At least four octal digits, padded with zeros, so 0660 gives "0660" and 0 gives "0000", the form
// that chmod lines use.
std::string modeText(mode_t mode) {
    char buf[8];
    (void)snprintf(buf, sizeof(buf), "%04o", static_cast<unsigned>(mode));
    return buf;
}

// The number, and the name where this system knows one.
std::string userText(uid_t uid) {
    passwd entry = {};
    passwd* found = nullptr;
    char buf[1024];
    // The return value is not needed: found stays null both when there is no such user and when
    // the lookup fails, and the number then stands alone. With a name it reads like "1000
    // (system)". The name lies in buf, so it is copied into the result before buf goes.
    getpwuid_r(uid, &entry, buf, sizeof(buf), &found);
    return std::to_string(uid) + (found != nullptr ? " (" + std::string(found->pw_name) + ")" : "");
}

std::string groupText(gid_t gid) {
    group entry = {};
    group* found = nullptr;
    char buf[1024];
    getgrgid_r(gid, &entry, buf, sizeof(buf), &found);
    return std::to_string(gid) + (found != nullptr ? " (" + std::string(found->gr_name) + ")" : "");
}

// The errno of an open: 0 means that it worked, and kNotTried is a marker rather than an errno, so
// it must not reach describeErrno.
std::string openText(int err) {
    if (err == kNotTried) return "not tried";
    if (err == 0) return "ok";
    return describeErrno(err);
}

std::string serviceText(const NodeReport& node) {
    std::string who = std::string("user ") + kServiceUser + " (" + std::to_string(kServiceUid) +
                      "), group " + kServiceGroup + " (" + std::to_string(kServiceGid) + ")";
    // The order matters: read and write together is tested first, since a service that may do both
    // would otherwise be reported by one of the narrower cases.
    const char* may = node.serviceReadWrite ? "may read and write"
                      : node.serviceRead    ? "may read, not write"
                      : node.serviceWrite   ? "may write, not read"
                                            : "may neither read nor write";
    return who + ": " + may;
}

// Lists one side of the attempts, those that took or those that were refused. With "0" taken and
// "5" refused, true gives only the first and false only the second; a side without values gives
// "none".
std::string attemptsText(const std::vector<Attempt>& attempts, bool took) {
    std::string out;
    for (const Attempt& value : attempts) {
        if (value.took != took) continue;
        out += (out.empty() ? "" : ", ") + quoted(value.value);
    }
    return out.empty() ? "none" : out;
}

std::string gotText(const Reading& reading) {
    // The zone's getter hands back a text, so that is shown, even when the reading is not ok; the
    // other features are told by their code.
    if (reading.feature == Feature::kEdgeGridZone) {
        return (reading.ok() ? "" : "unreadable ") + quoted(reading.text);
    }
    return meaning(reading) + " (code " + std::to_string(reading.code) + ")";
}

void line(const char* label, const std::string& text) {
    // Labels are padded to nine columns so that the texts line up; a longer label would push its
    // text out of line. The "  fix" label carries its own indent within that width.
    printf("  %-9s%s\n", label, text.c_str());
}

void printWrite(const WriteReport& write) {
    // Without a try the reason is all there is to show: the attempt lists are empty and nothing
    // was restored.
    if (!write.tried) {
        line("write", write.notTried);
        return;
    }
    line("write", "took " + attemptsText(write.values, true) + "; refused " +
                          attemptsText(write.values, false));
    if (!write.outside.empty()) {
        line("outside", "took " + attemptsText(write.outside, true) + "; refused " +
                                attemptsText(write.outside, false));
    }
    if (write.restored) {
        line("restored", "yes, " + write.restoredHow);
    } else {
        // Separates a restore that could not be checked from one that is known to have left the
        // node changed.
        line("restored", (write.unverified ? "cannot verify: " : "no: ") + write.restoreProblem);
    }
}

void printFindings(const std::vector<Finding>& findings) {
    for (const Finding& finding : findings) {
        line("finding", finding.what);
        for (const std::string& fix : finding.fixes) line("  fix", fix);
    }
}

void printNode(const DoctorEntry& entry) {
    const NodeReport& node = entry.node;
    printf("%s  %s\n", featureName(node.feature), node.node.c_str());
    line("path", node.path);
    if (node.link) line("link", "symbolic link to " + quoted(node.linkTarget));
    std::string kind = kindName(node.kind);
    // Only these kinds are shown with owner, group and mode. jsonNode decides the same question by
    // exclusion, so a new NodeKind needs a look in both places.
    if (node.kind == NodeKind::kFile || node.kind == NodeKind::kDirectory ||
        node.kind == NodeKind::kFifo || node.kind == NodeKind::kSocket ||
        node.kind == NodeKind::kCharDevice || node.kind == NodeKind::kBlockDevice) {
        kind += ", owner " + userText(node.owner) + ", group " + groupText(node.group) + ", mode " +
                modeText(node.mode);
        line("kind", kind);
        if (node.kind == NodeKind::kFile) line("service", serviceText(node));
    } else if (node.kind == NodeKind::kUnknown) {
        line("kind", kind + ": " + describeErrno(node.statErr));
    } else {
        line("kind", kind);
    }
    // A missing node gets no selinux line, as there is nothing to carry a label; an empty label on
    // any other node means that it is not known.
    if (!node.selinux) {
        line("selinux", kNoSelinux);
    } else if (node.kind != NodeKind::kMissing) {
        line("selinux", node.label.empty() ? "unknown" : escaped(node.label));
    }
    if (node.kind == NodeKind::kFile) {
        line("open", "read-only " + openText(node.openRead) + "; read-write " +
                             openText(node.openReadWrite));
    }
    if (node.textRead) line("text", quoted(node.text));
    if (node.halRead) line("getter", gotText(node.reading));
    if (entry.written) printWrite(entry.write);
    printFindings(node.findings);
    // Without --write this list is empty and prints nothing.
    printFindings(entry.write.findings);
}

std::string jsonOpen(int err) {
    if (err == kNotTried) return "null";
    if (err == 0) return "{\"ok\": true}";
    return "{\"ok\": false, \"errno\": " + std::to_string(err) +
           ", \"error\": " + jsonString(errnoDescription(err)) + "}";
}

// Joins the node's findings and those of its write into one array. The flag first spans both
// lists, so the comma also comes between the last of one and the first of the other, and an empty
// first list leaves no stray comma.
std::string jsonFindings(const std::vector<Finding>& findings, const std::vector<Finding>& more) {
    std::string out = "[";
    bool first = true;
    for (const auto* list : {&findings, &more}) {
        for (const Finding& finding : *list) {
            out += std::string(first ? "" : ", ") + "{\"what\": " + jsonString(finding.what) +
                   ", \"fixes\": [";
            for (size_t i = 0; i < finding.fixes.size(); ++i) {
                out += (i == 0 ? "" : ", ") + jsonString(finding.fixes[i]);
            }
            out += "]}";
            first = false;
        }
    }
    return out + "]";
}

// "problem" can be set although "took" is true: the driver accepted the value, but the HAL then
// read back something else.
std::string jsonAttempts(const std::vector<Attempt>& attempts) {
    std::string out = "[";
    for (size_t i = 0; i < attempts.size(); ++i) {
        const Attempt& value = attempts[i];
        out += std::string(i == 0 ? "" : ", ") + "{\"value\": " + jsonString(value.value) +
               ", \"took\": " + (value.took ? "true" : "false") +
               ", \"problem\": " + (value.reason.empty() ? "null" : jsonString(value.reason)) + "}";
    }
    return out + "]";
}

// "restored": true when proven, false when changed, null when it cannot
// be told; then how, or what is wrong.
std::string jsonRestore(const WriteReport& write) {
    if (write.restored) {
        return "\"restored\": true, \"restoredBy\": " +
               jsonString(restoreWayName(write.restoredBy)) + ", \"restoreProblem\": null";
    }
    return std::string("\"restored\": ") + (write.unverified ? "null" : "false") +
           ", \"restoredBy\": null, \"restoreProblem\": " + jsonString(write.restoreProblem);
}

std::string jsonWrite(const DoctorEntry& entry) {
    if (!entry.written) return "null";
    const WriteReport& write = entry.write;
    if (!write.tried) {
        // The reasons are worded for the table. Here "tried" already says the first part, so "not
        // tried: the node is missing" becomes "the node is missing"; a reason without the prefix
        // stays whole.
        const std::string prefix = "not tried: ";
        std::string why = write.notTried.rfind(prefix, 0) == 0
                                  ? write.notTried.substr(prefix.size())
                                  : write.notTried;
        return "{\"tried\": false, \"why\": " + jsonString(why) + "}";
    }
    return "{\"tried\": true, \"values\": " + jsonAttempts(write.values) +
           ", \"outside\": " + jsonAttempts(write.outside) + ", " + jsonRestore(write) + "}";
}

// Whether the path exists: a failed lstat tells only for ENOENT and ENOTDIR
// (no such path), and null says that it could not tell, as for EACCES.
const char* jsonExists(const NodeReport& node) {
    if (node.seen) return "true";
    if (node.kind == NodeKind::kMissing || node.statErr == ENOTDIR) return "false";
    return "null";
}

// Why lstat or stat failed, or null.
std::string jsonStatError(const NodeReport& node) {
    if (node.statErr == 0) return "null";
    return "{\"errno\": " + std::to_string(node.statErr) +
           ", \"error\": " + jsonString(errnoDescription(node.statErr)) + "}";
}

std::string jsonNode(const DoctorEntry& entry) {
    const NodeReport& node = entry.node;
    // For these three kinds there is no target whose owner or mode could be given, so those keys
    // are null. They are still present, which gives each node the same set of keys.
    bool stated = node.kind != NodeKind::kMissing && node.kind != NodeKind::kUnknown &&
                  node.kind != NodeKind::kDanglingLink;
    std::string json =
            "{\"feature\": " + jsonString(featureName(node.feature)) +
            ", \"node\": " + jsonString(node.node) + ", \"path\": " + jsonString(node.path) +
            ", \"exists\": " + jsonExists(node) + ", \"kind\": " + jsonString(kindName(node.kind)) +
            ", \"statError\": " + jsonStatError(node) +
            ", \"link\": " + (node.link ? jsonString(node.linkTarget) : "null");
    if (stated) {
        json += ", \"owner\": " + std::to_string(node.owner) +
                ", \"group\": " + std::to_string(node.group) +
                ", \"mode\": " + jsonString(modeText(node.mode)) +
                ", \"service\": {\"read\": " + (node.serviceRead ? "true" : "false") +
                ", \"readWrite\": " + (node.serviceReadWrite ? "true" : "false") + "}";
    } else {
        json += ", \"owner\": null, \"group\": null, \"mode\": null, \"service\": null";
    }
    // A null label can mean no SELinux or a label that is not known; the "selinux" value at the
    // top of the output helps to tell these apart.
    json += ", \"label\": " + (node.label.empty() ? "null" : jsonString(node.label)) +
            ", \"expectedLabel\": " + jsonString(kNodeLabel) +
            ", \"openRead\": " + jsonOpen(node.openRead) +
            ", \"openReadWrite\": " + jsonOpen(node.openReadWrite) +
            ", \"text\": " + (node.textRead ? jsonString(node.text) : "null") +
            ", \"getter\": " + (node.halRead ? readingJson(node.reading) : "null") +
            ", \"write\": " + jsonWrite(entry) +
            ", \"findings\": " + jsonFindings(node.findings, entry.write.findings) + "}";
    return json;
}

}  // namespace

// A count of zero decides three things: the exit status of runDoctor, the table's closing line and
// "usable" in the JSON.
size_t findingCount(const std::vector<DoctorEntry>& entries) {
    size_t count = 0;
    for (const DoctorEntry& entry : entries) {
        count += entry.node.findings.size() + entry.write.findings.size();
    }
    return count;
}

void printDoctorTable(const std::vector<DoctorEntry>& entries) {
    std::string troubled;
    for (const DoctorEntry& entry : entries) {
        printNode(entry);
        // Names a feature once however many findings it has, so two findings on one node end as "2
        // findings, on" and a single name.
        if (!entry.node.findings.empty() || !entry.write.findings.empty()) {
            troubled +=
                    (troubled.empty() ? "" : ", ") + std::string(featureName(entry.node.feature));
        }
    }
    size_t count = findingCount(entries);
    if (count == 0) {
        printf("doctor: every node is usable\n");
    } else {
        printf("doctor: %zu finding%s, on %s\n", count, count == 1 ? "" : "s", troubled.c_str());
    }
}

void printDoctorJson(const std::vector<DoctorEntry>& entries) {
    // Taken from the first entry to stand for the whole system; without entries it is false.
    bool selinux = !entries.empty() && entries[0].node.selinux;
    printf("{\"selinux\": %s, \"usable\": %s, \"nodes\": [\n", selinux ? "true" : "false",
           findingCount(entries) == 0 ? "true" : "false");
    for (size_t i = 0; i < entries.size(); ++i) {
        // One node per line, with a comma after each but the last, as JSON allows no trailing one.
        printf("  %s%s\n", jsonNode(entries[i]).c_str(), i + 1 < entries.size() ? "," : "");
    }
    printf("]}\n");
}

}  // namespace touchscreenctl
