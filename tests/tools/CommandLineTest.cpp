// The command line on its own: what each word asks for, before anything is
// loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "ParseWords.h"

namespace {

using namespace touchscreenctl;

TEST(CommandLineTest, ShortOptionsShareADash) {
    const std::vector<std::vector<std::string>> bundles = {
            {"-qv", "status"}, {"-vq", "status"}, {"-q", "-v", "status"}, {"-qvq", "status"}};
    for (const auto& words : bundles) {
        SCOPED_TRACE(words[0]);
        Parsed parsed = parse(words);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_TRUE(parsed.options.quiet);
        EXPECT_TRUE(parsed.options.verbose);
        EXPECT_EQ(parsed.options.command, Command::kStatus);
    }
    EXPECT_EQ(parse({"-qh", "status"}).options.command, Command::kHelp);
    // Only options without a value; anything else is still unknown whole.
    for (std::string bad : {"-qx", "-qq-"}) {
        Parsed parsed = parse({bad, "status"});
        EXPECT_FALSE(parsed.ok) << bad;
        EXPECT_EQ(parsed.error.rfind("unknown option '" + bad + "'; options: ", 0), 0u)
                << parsed.error;
    }
    // A value that looks like a bundle stays the value.
    Parsed root = parse({"--root", "-qv", "status"});
    ASSERT_TRUE(root.ok) << root.error;
    EXPECT_EQ(root.options.root, "-qv");
    EXPECT_FALSE(root.options.quiet);
}

// --root takes back the form doctor --write prints a root in: the tool's
// escapes, a backslash of its own doubled; any other backslash is refused.
TEST(CommandLineTest, RootTakesTheToolsEscapesBack) {
    struct Case {
        std::string word;
        std::string root;  // "" for refused
    };
    const Case cases[] = {
            {"/data/local/tmp/tree", "/data/local/tmp/tree"},
            {"/tmp/a\\nb\\x1b[1m\\x27", "/tmp/a\nb\x1b[1m'"},
            {"/tmp/back\\\\slash", "/tmp/back\\slash"},
            {"/tmp/raw\nnewline", "/tmp/raw\nnewline"},
            {"/tmp/a\\qb", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Parsed parsed = parse({"--root", c.word, "status"});
        EXPECT_EQ(parsed.ok, !c.root.empty()) << parsed.error;
        if (parsed.ok) {
            EXPECT_EQ(parsed.options.root, c.root);
        } else {
            EXPECT_EQ(parsed.error,
                      "--root takes the tool's escapes (\\n, \\\\, \\\", \\xHH): write a "
                      "backslash as \\\\");
        }
    }
}

TEST(CommandLineTest, HelpAfterACommandAsksForHelp) {
    const std::vector<std::vector<std::string>> helps = {
            {"status", "--help"},
            {"status", "-h"},
            {"get", "--help"},
            {"get", "pen", "-h"},
            {"doctor", "--write", "--help"},
            {"set", "--help"},
            {"-q", "status", "--json", "--help"},
    };
    for (const auto& words : helps) {
        SCOPED_TRACE(words[0] + " " + words[1]);
        Parsed parsed = parse(words);
        EXPECT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.command, Command::kHelp);
    }
    // After set FEATURE every word is the value, and "--" ends the options.
    Parsed zone = parse({"set", "edge-grid-zone", "--help"});
    ASSERT_TRUE(zone.ok) << zone.error;
    EXPECT_EQ(zone.options.command, Command::kSet);
    EXPECT_EQ(zone.options.setting.text, "--help");
    Parsed ended = parse({"get", "--", "--help"});
    EXPECT_FALSE(ended.ok);
    EXPECT_EQ(ended.error.rfind("unknown feature '--help'", 0), 0u) << ended.error;
}

}  // namespace
