// doctor's judge on its own: the findings, and only those, that a node's
// look, owner, mode, label and readings call for.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "doctor/Findings.h"
#include "doctor/NodeCheck.h"

namespace {

using namespace touchscreenctl;

constexpr uid_t kRoot = 0;
// Serves as both uid and gid: a node owned kSystem, kSystem belongs to the user and the group that
// the service runs as.
constexpr uid_t kSystem = 1000;
// The fix lines are spelled out in full here, so a change in the path, the mode or the wording
// shows as a failed comparison.
constexpr char kPalmChown[] = "chown system system /proc/game_mode";
constexpr char kPalmChmod[] = "chmod 0660 /proc/game_mode";
// The mode is part of the text, so this fits only nodes of mode 0666; the 0606 case below needs a
// text of its own.
constexpr char kEveryoneReadsWrites[] =
        "its mode 0666 lets every process read and write it, where only the service should";
constexpr char kMayNotWrite[] =
        "the service (user system, group system) may read it but not write it; the HAL opens it "
        "read-write to set it";

// big-palm's node as a driver installed by the .rc file has it, read fine.
NodeReport usablePalm() {
    NodeReport report;
    report.feature = Feature::kBigPalm;
    report.node = "proc/game_mode";
    report.kind = NodeKind::kFile;
    report.owner = kSystem;
    report.group = kSystem;
    report.mode = 0660;
    // Zero stands for an open that succeeded; a failed one leaves its errno here, as EACCES in the
    // case of the node that cannot be opened.
    report.openRead = 0;
    report.openReadWrite = 0;
    report.textRead = true;
    report.text = "0\n";
    report.halRead = true;
    report.reading.feature = Feature::kBigPalm;
    report.reading.code = 0;
    return report;
}

// Sets only what the permission checks depend on and leaves the readings good. The service's
// access is not worked out here: call setServiceAccess on the result before judging it or looking
// at serviceRead and serviceReadWrite.
NodeReport owned(uid_t owner, gid_t group, mode_t mode) {
    NodeReport report = usablePalm();
    report.owner = owner;
    report.group = group;
    report.mode = mode;
    return report;
}

// One node and the complete list of findings it must get, in the order the judge adds them. An
// empty list means that the node must pass without any.
struct JudgeCase {
    const char* name;
    NodeReport report;
    std::vector<Finding> findings;
};

// The whole list as the table shows it, so that a difference reads plainly.
std::string shown(const std::vector<Finding>& findings) {
    // Order counts, for findings and for fixes within one. A finding with two fixes gives three
    // lines, and an empty list gives the empty string.
    std::string out;
    for (const Finding& finding : findings) {
        out += "finding " + finding.what + "\n";
        for (const std::string& fix : finding.fixes) out += "  fix " + fix + "\n";
    }
    return out;
}

// Each report starts as usablePalm, directly or through another case, and changes only the fields
// its case is about. A finding that is not expected therefore points at those fields or at the
// judge.
std::vector<JudgeCase> judgeCases() {
    std::vector<JudgeCase> cases;
    cases.push_back({"usable", usablePalm(), {}});

    // The kernel takes the owner's bits for the owner, whatever the group's.
    cases.push_back({"system:system 0640 is read-write", owned(kSystem, kSystem, 0640), {}});
    // The service is not the owner but is in the group, so the middle digit decides: 4 is read
    // without write.
    cases.push_back({"root:system 0640 is read-only",
                     owned(kRoot, kSystem, 0640),
                     {{kMayNotWrite, {kPalmChown, kPalmChmod}}}});
    // The owner's digit 4 decides alone; the 6 that the group has is of no use to a service that
    // owns the node.
    cases.push_back({"system:root 0460 is read-only for the owner",
                     owned(kSystem, kRoot, 0460),
                     {{kMayNotWrite, {kPalmChown, kPalmChmod}}}});
    cases.push_back({"root:root 0666 is read-write by the others' bits",
                     owned(kRoot, kRoot, 0666),
                     {{kEveryoneReadsWrites, {kPalmChown, kPalmChmod}}}});
    // One mode, two findings: the last digit 4 is too little for the service, which needs to
    // write, and too much for all other processes. The finding on the service's access comes
    // first.
    cases.push_back({"root:root 0664 is read-only by the others' bits",
                     owned(kRoot, kRoot, 0664),
                     {{kMayNotWrite, {kPalmChown, kPalmChmod}},
                      {"its mode 0664 lets every process read it, where only the service should",
                       {kPalmChown, kPalmChmod}}}});
    // Owner and group are already system, so the chmod is the whole fix.
    cases.push_back({"system:system 0440 needs no chown",
                     owned(kSystem, kSystem, 0440),
                     {{kMayNotWrite, {kPalmChmod}}}});

    // The text and the code are set together, since the code stands for what the getter made of
    // that text. Here they agree, and the finding is about the range alone: 5 is above 2.
    NodeReport outside = usablePalm();
    outside.text = "5\n";
    outside.reading.code = 5;
    cases.push_back({"a code outside the documented range",
                     outside,
                     {{"the HAL's getter makes state 5 (code 5) of \"5\\n\", outside 0 to 2",
                       {"the driver must report a leading decimal number, 0 to 2"}}}});

    // The HAL reads a number as atoi does, from the first 20 bytes: blanks,
    // a sign, then digits.
    NodeReport withSign = usablePalm();
    withSign.text = "+1\n";
    withSign.reading.code = 1;
    cases.push_back({"a number after a sign", withSign, {}});
    NodeReport farAway = usablePalm();
    // Twenty blanks fill all the bytes that are read, so the 1 is the 21st byte and never seen.
    // The code stays 0 from usablePalm, which is within 0 to 2: a code in range does not excuse a
    // text without a number.
    farAway.text = std::string(20, ' ') + "1\n";
    cases.push_back({"a number past the 20 bytes the HAL reads",
                     farAway,
                     {{"the HAL's getter makes state 0 (code 0) of \"                    1\\n\", "
                       "which has no leading number",
                       {"the driver must report a leading decimal number, 0 to 2"}}}});

    // A page of zero bytes: the finding shows its start and its length.
    NodeReport zeros = usablePalm();
    // Built from a count, because a string made from a literal would end at its first zero byte.
    zeros.text = std::string(4096, '\0');
    std::string zeroStart;
    // The finding quotes the first 64 bytes, each written as the four characters \x00, and then
    // gives the full length of 4096.
    for (int i = 0; i < 64; ++i) zeroStart += "\\x00";
    cases.push_back({"a 4 KiB text of zero bytes",
                     zeros,
                     {{"the HAL's getter makes state 0 (code 0) of \"" + zeroStart +
                               "\"... (4096 bytes), which has no leading number",
                       {"the driver must report a leading decimal number, 0 to 2"}}}});

    // A node a write by its path could take to another file: that is its
    // finding, and no fix line names its path, whose owner and mode are the
    // other file's.
    NodeReport linked = owned(kRoot, kRoot, 0644);
    // Mode 0644 on root:root would otherwise call for findings of its own, as 0664 does above. The
    // single finding expected here shows that a distrusted node gets none of those.
    linked.link = true;
    // This reason is an input to the judge, which only puts its own words in front of it.
    linked.distrust =
            "it is a symbolic link to \"/etc/passwd\", which is neither "
            "/proc/game_mode nor another file in /x/proc";
    cases.push_back({"a link out of the tree",
                     linked,
                     {{"a write by its path could reach another file: " + linked.distrust,
                       {"the driver's node must stand at /proc/game_mode itself; remove what "
                        "stands there in its place"}}}});

    // usablePalm does not set the SELinux fields, and the cases above expect no word about labels;
    // here the check is turned on with a label that passes.
    NodeReport rightLabel = usablePalm();
    rightLabel.selinux = true;
    rightLabel.label = "u:object_r:proc_touchscreen:s0";
    cases.push_back({"SELinux on, the right label", rightLabel, {}});
    // Differs from the passing case in the label alone. The fix gives the filesystem and the path
    // within it separately, so proc/game_mode becomes "proc /game_mode".
    NodeReport wrongLabel = rightLabel;
    wrongLabel.label = "u:object_r:proc:s0";
    cases.push_back({"SELinux on, a wrong label",
                     wrongLabel,
                     {{"its SELinux label is \"u:object_r:proc:s0\", not "
                       "u:object_r:proc_touchscreen:s0",
                       {"genfscon proc /game_mode u:object_r:proc_touchscreen:s0"}}}});

    // Kept out of the node: no read was made, so none failed.
    NodeReport shut = owned(kRoot, kRoot, 0222);
    // Both opens fail, and each gets a finding without a fix, after the two that the mode 0222
    // calls for. The code of -2 lies outside 0 to 2, yet adds no finding, because there is no text
    // to hold it against.
    shut.openRead = EACCES;
    shut.openReadWrite = EACCES;
    shut.textRead = false;
    shut.text.clear();
    shut.reading.code = -2;
    cases.push_back({"a node that cannot be opened",
                     shut,
                     {{"the service (user system, group system) may write it but not read it; "
                       "the HAL opens it read-write to set it",
                       {kPalmChown, kPalmChmod}},
                      {"its mode 0222 lets every process write it, where only the service should",
                       {kPalmChown, kPalmChmod}},
                      {"this process cannot open it read-only: errno = 13 (EACCES: Permission "
                       "denied)",
                       {}},
                      {"this process cannot open it read-write: errno = 13 (EACCES: Permission "
                       "denied)",
                       {}}}});

    // Unlike the case before, the opens succeed and textErr holds an errno: that is how a read
    // that was made and failed differs from one never made.
    NodeReport unread = usablePalm();
    unread.textRead = false;
    unread.textErr = EIO;
    cases.push_back({"a read that fails",
                     unread,
                     {{"reading it fails: errno = 5 (EIO: Input/output error)",
                       {"the driver fails the read: see its read handler"}}}});

    // The owner, mode and readings of the usable node are still in the report, but the only
    // finding is that there is no node.
    NodeReport missing = usablePalm();
    missing.kind = NodeKind::kMissing;
    missing.statErr = ENOENT;
    cases.push_back({"missing",
                     missing,
                     {{"proc/game_mode does not exist", {"the driver does not expose this node"}}}});
    // Only ENOENT counts as missing. Another error leaves the kind unknown, so the finding quotes
    // the errno and offers no fix.
    NodeReport notDir = missing;
    notDir.kind = NodeKind::kUnknown;
    notDir.statErr = ENOTDIR;
    cases.push_back(
            {"proc is not a directory",
             notDir,
             {{"cannot look at proc/game_mode: errno = 20 (ENOTDIR: Not a directory)", {}}}});
    // The kind is judged before the rest: the good mode and readings left in this report do not
    // matter.
    NodeReport dir = usablePalm();
    dir.kind = NodeKind::kDirectory;
    cases.push_back({"a directory",
                     dir,
                     {{"it is a directory, not a regular file",
                       {"find what put a directory at /proc/game_mode; the driver's node there "
                        "must be a regular file"}}}});
    return cases;
}

TEST(FindingsTest, EachNodeGetsExactlyItsFindings) {
    // Taken by non-const reference, because both calls below write into the report.
    for (JudgeCase& c : judgeCases()) {
        SCOPED_TRACE(c.name);
        // Must come before judgeNode, which reports on the access worked out here.
        setServiceAccess(&c.report);
        judgeNode(&c.report);
        EXPECT_EQ(shown(c.report.findings), shown(c.findings));
    }
}

// Any other-read or other-write bit, and any setuid, setgid or sticky bit, on
// a node the service may use: one finding, with the .rc lines that leave it
// the service's alone. The execute bits give no one the panel's state.
TEST(FindingsTest, ANodeOpenToEveryProcessOrWithASpecialBitIsAFinding) {
    struct ModeCase {
        uid_t owner;
        gid_t group;
        mode_t mode;
        const char* what;  // empty: no finding
    };
    const char* const closed = "";
    const ModeCase cases[] = {
            {kSystem, kSystem, 0660, closed},
            {kSystem, kSystem, 0600, closed},
            {kRoot, kSystem, 0660, closed},
            {kSystem, kSystem, 0661, closed},
            {kSystem, kSystem, 0771, closed},
            {kSystem, kSystem, 0664,
             "its mode 0664 lets every process read it, where only the service should"},
            {kSystem, kSystem, 0662,
             "its mode 0662 lets every process write it, where only the service should"},
            {kSystem, kSystem, 0666, kEveryoneReadsWrites},
            {kSystem, kSystem, 0606,
             "its mode 0606 lets every process read and write it, where only the service should"},
            {kSystem, kSystem, 04777,
             "its mode 4777 lets every process read and write it, where only the service should, "
             "and has the setuid bit, which no node needs"},
            {kSystem, kSystem, 02660, "its mode 2660 has the setgid bit, which no node needs"},
            {kSystem, kSystem, 01660, "its mode 1660 has the sticky bit, which no node needs"},
            {kSystem, kSystem, 06660,
             "its mode 6660 has the setuid and setgid bits, which no node needs"},
            {kSystem, kSystem, 07664,
             "its mode 7664 lets every process read it, where only the service should, and has "
             "the setuid, setgid and sticky bits, which no node needs"},
    };
    for (const ModeCase& c : cases) {
        // The mode prints in decimal here, so a failure at 0660 is traced as 432.
        SCOPED_TRACE(std::to_string(c.owner) + ":" + std::to_string(c.group) + " " +
                     std::to_string(c.mode));
        NodeReport report = owned(c.owner, c.group, c.mode);
        setServiceAccess(&report);
        judgeNode(&report);
        std::vector<Finding> expected;
        // Each row with a text is system:system, so the chmod is the only fix to expect.
        if (*c.what != '\0') expected.push_back({c.what, {kPalmChmod}});
        EXPECT_EQ(shown(report.findings), shown(expected));
    }
    // The chown goes with the chmod wherever the node is not system:system,
    // as the .rc pairs them (on root:root 0666, the table's, the chmod alone
    // would shut the service out).
    NodeReport rootsOwn = owned(kRoot, kSystem, 0664);
    // The group's digit 6 lets the service read and write, so the others' read bit is the only
    // finding; the owner being root is what brings in the chown.
    setServiceAccess(&rootsOwn);
    judgeNode(&rootsOwn);
    EXPECT_EQ(shown(rootsOwn.findings),
              shown({{"its mode 0664 lets every process read it, where only the service should",
                      {kPalmChown, kPalmChmod}}}));
}

TEST(FindingsTest, ServiceAccessGoesByOwnerThenGroupThenOthers) {
    struct Access {
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool read;
        bool readWrite;
    };
    // The first class that fits the service decides alone, even when a later one would allow more.
    // With system:root 0066 the owner's 0 shuts the service out, though group and others have 6.
    // With root:system 0606 the group's 0 does the same. Only on a root:root node do the others'
    // bits count, so 0006 gives full access and 0660 none.
    const Access cases[] = {
            {kSystem, kSystem, 0640, true, true}, {kRoot, kSystem, 0640, true, false},
            {kSystem, kRoot, 0066, false, false}, {kRoot, kSystem, 0606, false, false},
            {kRoot, kRoot, 0006, true, true},     {kRoot, kRoot, 0660, false, false},
    };
    for (const Access& c : cases) {
        SCOPED_TRACE(std::to_string(c.owner) + ":" + std::to_string(c.group) + " " +
                     std::to_string(c.mode));
        NodeReport report = owned(c.owner, c.group, c.mode);
        setServiceAccess(&report);
        EXPECT_EQ(report.serviceRead, c.read);
        EXPECT_EQ(report.serviceReadWrite, c.readWrite);
    }
}

// The getter hands back the zone up to a zero byte, and quoted texts keep
// every byte, the zero too.
TEST(FindingsTest, AZoneTheGetterCutsAtAZeroByteIsAFinding) {
    NodeReport zone;
    zone.feature = Feature::kEdgeGridZone;
    zone.node = "proc/edge_grid_zone";
    zone.kind = NodeKind::kFile;
    zone.owner = kSystem;
    zone.group = kSystem;
    zone.mode = 0660;
    zone.openRead = 0;
    zone.openReadWrite = 0;
    zone.textRead = true;
    // Seven bytes with the zero in the middle. It is added as a single character, since a zero
    // inside a literal would end the string there.
    zone.text = std::string("1,2") + '\0' + "3,4";
    zone.halRead = true;
    zone.reading.feature = Feature::kEdgeGridZone;
    zone.reading.code = 0;
    zone.reading.text = "1,2";
    setServiceAccess(&zone);
    // Copied after the access is worked out but before the node is judged, so the copy starts
    // without the finding that the first judgement adds.
    NodeReport whole = zone;
    judgeNode(&zone);
    EXPECT_EQ(shown(zone.findings),
              shown({{"the HAL's getter cuts the zone at its zero byte: it hands back \"1,2\" of "
                      "\"1,2\\x003,4\"",
                      {"the driver must report the zone text without a zero byte"}}}));
    // A zone the getter hands back whole, the HAL's failure text included.
    whole.text = whole.reading.text = "fail to getEdgeGridZone";
    // Both texts are now the same, so nothing was cut off.
    judgeNode(&whole);
    EXPECT_EQ(shown(whole.findings), "");
}

}  // namespace
