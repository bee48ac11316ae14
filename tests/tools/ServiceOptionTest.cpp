// --service [INSTANCE] and debug [OPTION...] on the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "ParseWords.h"

namespace {

using namespace touchscreenctl;

// Without --service, the expected instance is still "default".
struct ServiceCase {
    std::vector<std::string> words;
    bool service;
    std::string instance;
    Command command;
};

// The word after --service is its INSTANCE unless it is an option or a command.
TEST(ServiceOptionTest, TakesTheNextWordAsItsInstanceUnlessItIsACommandOrAnOption) {
    // In "--service -q debug" the next word is an option and in "--service status" a command, so
    // neither is taken and the instance stays "default". "secondary" and "other" are neither, so
    // they are taken and the command is read from the word after.
    const std::vector<ServiceCase> cases = {
            {{"status"}, false, "default", Command::kStatus},
            {{"--service", "status"}, true, "default", Command::kStatus},
            {{"--service", "secondary", "status"}, true, "secondary", Command::kStatus},
            {{"--service", "-q", "debug"}, true, "default", Command::kDebug},
            {{"-q", "--service", "doctor"}, true, "default", Command::kDoctor},
            {{"--service", "other", "get", "pen"}, true, "other", Command::kGet},
    };
    for (const ServiceCase& c : cases) {
        // Brackets keep the word boundaries visible in a failure's trace.
        std::string joined;
        for (const std::string& word : c.words) joined += "[" + word + "]";
        SCOPED_TRACE(joined);
        Parsed parsed = parse(c.words);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.service, c.service);
        EXPECT_EQ(parsed.options.instance, c.instance);
        EXPECT_EQ(parsed.options.command, c.command);
    }
    Parsed simulated = parse({"--simulate", "--service", "status"});
    EXPECT_FALSE(simulated.ok);
    // Finding the text at position 0 makes this a prefix check, so the message may go on after it.
    EXPECT_EQ(simulated.error.rfind("--service and --simulate exclude each other", 0), 0u);
}

// Every word after debug is the HAL's: --help and "--" included.
TEST(ServiceOptionTest, DebugPassesEveryWordAfterItToTheHal) {
    // The status after "--" must stay an option of debug and not become the command, and with no
    // words at all the option list is empty.
    const std::vector<std::vector<std::string>> words = {
            {}, {"--help"}, {"-h", "-x"}, {"--", "status"}, {"--json"}};
    for (const std::vector<std::string>& options : words) {
        std::vector<std::string> line = {"debug"};
        line.insert(line.end(), options.begin(), options.end());
        Parsed parsed = parse(line);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.command, Command::kDebug);
        EXPECT_EQ(parsed.options.debugOptions, options);
    }
}

}  // namespace
