// What a hostile tree can put in front of doctor: C1 controls in its texts,
// any byte in the texts that the restore command must carry back, zones the
// getter cannot hand back whole, and a mount that refuses every write.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "Escape.h"
#include "doctor/Findings.h"
#include "doctor/NodeCheck.h"
#include "doctor/SavedTexts.h"

namespace {

using namespace touchscreenctl;

TEST(C1EscapeTest, C1ControlsAreEscapedRawAndAsUtf8) {
    // Each pair is the raw text and its escaped form. Some literals are split because a hex escape
    // takes in every hex digit after it: "\x9b31m" would read 9b31 as one value.
    const std::pair<std::string, std::string> cases[] = {
            {"\x9b"
             "31m",
             "\\x9b31m"},  // 8-bit CSI
            {"\xc2\x9b"
             "31m",
             "\\xc2\\x9b31m"},           // U+009B, CSI in UTF-8
            {"\xc2\x85", "\\xc2\\x85"},  // U+0085, NEL
            {"\x80\x9f", "\\x80\\x9f"},
            {"\xc2\xa0", "\xc2\xa0"},                                  // U+00A0 is no control
            {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // its 0x82 is part of €
            {"\xe2\x82", "\xe2\\x82"},  // a cut sequence: the C1 byte alone
            {"\xff\xa0", "\xff\xa0"},   // bytes from 0xa0 up stay
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(escaped(text), shown);
        // Quoting must use the same escapes and add only the double quotes.
        EXPECT_EQ(quoted(text), "\"" + shown + "\"");
    }
}

TEST(RestoreWordTest, EveryByteComesBackThroughTheWord) {
    std::string all;
    // The counter is an int so that it can reach 256 and end the loop; an unsigned char would wrap
    // to 0.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    std::string word = restoreWord(Feature::kEdgeGridZone, all);
    // The word may be wrapped in single quotes for a shell only if it holds none itself, so that
    // byte must be escaped too.
    EXPECT_EQ(word.find('\''), std::string::npos) << "the word must single-quote as it is";
    // Starts with another feature than the word names, so the check below shows that parsing set
    // it.
    RestoreEntry entry{Feature::kDoubleGesture, ""};
    std::string error;
    ASSERT_TRUE(parseRestoreWord(word, &entry, &error)) << error;
    EXPECT_EQ(entry.feature, Feature::kEdgeGridZone);
    EXPECT_EQ(entry.text, all);
    EXPECT_EQ(restoreWord(Feature::kBigPalm, "0\n"), "game_mode=0\\n");
    // A quote cannot stand inside single quotes, so the quoting closes, adds an escaped quote and
    // opens again.
    EXPECT_EQ(shellQuoted("/tmp/it's"), "'/tmp/it'\\''s'");
}

TEST(RestoreWordTest, AWordThatIsNotOneOfDoctorsIsRefused) {
    RestoreEntry entry{Feature::kDoubleGesture, ""};
    std::string error;
    // In turn: no equals sign, a path in place of the name, an unknown name, an unknown escape, a
    // hex escape one digit short, and a backslash with nothing after it.
    for (const char* word : {"game_mode", "proc/game_mode=0", "passwd=x", "game_mode=\\q",
                             "game_mode=\\x4", "game_mode=\\"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(parseRestoreWord(word, &entry, &error));
        EXPECT_FALSE(error.empty());
    }
    // An empty text is valid, since a node may have been empty when it was saved.
    EXPECT_TRUE(parseRestoreWord("game_mode=", &entry, &error)) << error;
    EXPECT_EQ(entry.text, "");
}

NodeReport usableZone(const std::string& text) {
    NodeReport report;
    report.feature = Feature::kEdgeGridZone;
    report.node = "proc/edge_grid_zone";
    report.kind = NodeKind::kFile;
    report.owner = 1000;
    report.group = 1000;
    report.mode = 0660;
    // Done here, once owner, group and mode are set, so the tests below can call judgeNode()
    // directly.
    setServiceAccess(&report);
    report.openRead = 0;
    report.openReadWrite = 0;
    report.textRead = true;
    report.text = text;
    report.halRead = true;
    report.reading.feature = Feature::kEdgeGridZone;
    report.reading.code = 0;
    // Stands in for the getter's limit: a 65-byte zone gives a 64-byte reading, while shorter
    // zones come back whole.
    report.reading.text = text.substr(0, 64);
    return report;
}

TEST(ZoneLengthTest, FromSixtyFourBytesTheZoneIsAFinding) {
    for (size_t length : {0, 1, 63}) {
        NodeReport report = usableZone(std::string(length, 'z'));
        judgeNode(&report);
        EXPECT_TRUE(report.findings.empty()) << length;
    }
    // At 64 the reading still equals the text, but a caller who gets 64 bytes cannot know whether
    // more followed, so the finding starts there and not at 65.
    for (size_t length : {64, 65, 4096}) {
        NodeReport report = usableZone(std::string(length, 'z'));
        judgeNode(&report);
        ASSERT_EQ(report.findings.size(), 1u) << length;
        EXPECT_EQ(report.findings[0].what,
                  "the zone is " + std::to_string(length) +
                          " bytes, and the HAL's getter hands back at most 64, so a caller "
                          "cannot tell it whole");
    }
}

TEST(ReadOnlyMountTest, EroFsNamesTheMountNotTheDriver) {
    NodeReport report = usableZone("zone");
    // Only the read-write open fails. Owner and mode still grant the service access, so this errno
    // is the sole cause of a finding.
    report.openReadWrite = EROFS;
    judgeNode(&report);
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(report.findings[0].what,
              "this process cannot open it read-write: errno = 30 (EROFS: Read-only file system)");
    EXPECT_EQ(
            report.findings[0].fixes,
            std::vector<std::string>{"its file system is mounted read-only: mount it read-write"});
}

}  // namespace
