#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "Escape.h"
#include "HalLog.h"

namespace {

using namespace touchscreenctl;

// Node texts are bytes; every one must survive as valid JSON.
TEST(EscapeTest, EveryByteGivesJsonThatParsesBackToIt) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    nlohmann::json parsed = nlohmann::json::parse(jsonString(all));
    std::string back = parsed.get<std::string>();
    // Each byte came back as the code point of the same value, in UTF-8.
    std::string expected;
    for (int c = 0; c < 256; ++c) {
        if (c < 0x80) {
            expected += static_cast<char>(c);
        } else {
            expected += static_cast<char>(0xc0 | (c >> 6));
            expected += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    EXPECT_EQ(back, expected);
}

TEST(EscapeTest, QuotedShowsEveryByteThatIsNotPlain) {
    EXPECT_EQ(quoted("a\"b\\c\n\x01\x7f"), "\"a\\\"b\\\\c\\n\\x01\\x7f\"");
    // A log line has no quotes to escape, but stays one line all the same.
    EXPECT_EQ(escaped("a\"b\\c\n\x1b\x07\x7f"), "a\"b\\\\c\\n\\x1b\\x07\\x7f");
}

TEST(HalLogTest, ErrnoAtTheEndGetsItsNameAndText) {
    const std::pair<const char*, const char*> cases[] = {
            {"write_int failed to write proc/game_mode, errno = 22",
             "write_int failed to write proc/game_mode, errno = 22 (EINVAL: Invalid argument)"},
            {"failed to open x, errno = 121",
             "failed to open x, errno = 121 (EREMOTEIO: Remote I/O error)"},
            {"success to read x, value 3", "success to read x, value 3"},
            {"failed, errno = 22 and more", "failed, errno = 22 and more"},
            {"failed, errno = ", "failed, errno = "},
            {"", ""},
    };
    for (const auto& [line, annotated] : cases) EXPECT_EQ(annotateErrno(line), annotated);
}

}  // namespace
