// doctor --write killed outright at random moments: the restore command it
// printed before its first write puts every node back as it was found.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "PanelFixture.h"
#include "ToolProcess.h"

namespace {

using ::touchpanel::Node;

constexpr int kKills = 100;
constexpr char kRestoreLead[] = "this puts them back: touchscreenctl ";

// The words of the restore command on |err|'s line, unquoted as a shell
// would; empty when the run was killed before it printed one.
std::vector<std::string> restoreWords(const std::string& err) {
    size_t at = err.find(kRestoreLead);
    if (at == std::string::npos) return {};
    size_t end = err.find('\n', at);
    if (end == std::string::npos) return {};  // cut by the kill: not printed whole
    std::string line =
            err.substr(at + sizeof(kRestoreLead) - 1, end - at - sizeof(kRestoreLead) + 1);
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (char c : line) {
        if (c == '\'') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

class KillAnywhereTest : public PanelTest {
  protected:
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (size_t i = 0; i < touchpanel::kNodeCount; ++i) all.push_back(panel_->text(Node(i)));
        return all;
    }

    RunResult tool(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
        argv.push_back("-q");
        argv.insert(argv.end(), args.begin(), args.end());
        return runTool(argv, {});
    }
};

TEST_F(KillAnywhereTest, TheRestoreCommandPutsEveryNodeBackAfterASigkill) {
    // Away from the panel's start, so that a node left changed shows.
    const std::vector<std::vector<std::string>> sets = {{"double-gesture", "on"},
                                                        {"big-palm", "2"},
                                                        {"edge-inhibition", "3"},
                                                        {"pen", "b"},
                                                        {"edge-grid-zone", "it's a \"zone\"\n"}};
    for (const auto& set : sets) {
        ASSERT_EQ(tool({"--root", dir_, "set", set[0], set[1]}).exitCode, 0) << set[0];
    }
    const std::vector<std::string> found = texts();
    // A whole run's length, measured here, spreads the kills over all of it.
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(tool({"--root", dir_, "doctor", "--write"}).exitCode, 0);
    auto runLength = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
    std::mt19937 random(20261225);
    // Half as long again: a loaded machine's runs take longer than the one
    // measured, and a kill after the end is one more case that must hold.
    std::uniform_int_distribution<long> moment(0, runLength.count() * 3 / 2);
    int changed = 0;
    int restored = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
        argv.insert(argv.end(), {"-q", "--root", dir_, "doctor", "--write"});
        ToolProcess run(argv, {});
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        run.signal(SIGKILL);
        ASSERT_TRUE(run.wait(20));
        if (texts() != found) ++changed;
        std::vector<std::string> words = restoreWords(run.err());
        if (words.empty()) {
            // Killed before the line: before the first write too.
            EXPECT_EQ(texts(), found);
            continue;
        }
        ASSERT_GE(words.size(), 3u) << run.err();
        ASSERT_EQ(words[0], "--root");
        std::vector<std::string> args = {"--root", dir_};
        args.insert(args.end(), words.begin() + 2, words.end());
        RunResult back = tool(args);
        EXPECT_EQ(back.exitCode, 0) << back.out << back.err;
        EXPECT_EQ(texts(), found) << run.err() << back.out << back.err;
        ++restored;
    }
    RecordProperty("left_changed", changed);
    RecordProperty("restored", restored);
    std::cout << kKills << " kills: " << changed << " left a node changed, " << restored
              << " restored with the printed command\n";
}

}  // namespace
