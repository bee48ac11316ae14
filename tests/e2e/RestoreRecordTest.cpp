// doctor --write's restore command: kept on stderr and in a record file
// before the first write, with neither no node is written, and pasted into
// dash, bash or mksh it puts back exactly the bytes saved; a file renamed over a
// node after doctor looked at it is never written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DoctorOutput.h"
#include "PanelFixture.h"
#include "ToolProcess.h"

namespace {

namespace fs = std::filesystem;

const char* const kNames[] = {"gesture_control", "game_mode", "panel_direction", "support_pen",
                              "edge_grid_zone"};
constexpr char kLead[] = "this puts them back: ";

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> files(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        names.push_back(entry.path().string());
    }
    return names;
}

// The command on |err|'s restore line, as printed.
std::string printedCommand(const std::string& err) {
    size_t at = err.find(kLead);
    if (at == std::string::npos) return "";
    size_t from = at + sizeof(kLead) - 1;
    return err.substr(from, err.find('\n', from) - from);
}

class RestoreRecordTest : public TempDirTest {
  protected:
    RestoreRecordTest() : TempDirTest("touchscreenctl-record") {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
        records_ = dir_ + "/records";
        tree_ = dir_ + "/tree";
        makeTree(tree_, {"disable\n", "2\n", "3\n", "1,0", "zone"});
    }

    void makeTree(const std::string& root, const std::vector<std::string>& texts) {
        fs::create_directories(root + "/proc");
        for (size_t i = 0; i < texts.size(); ++i) {
            std::ofstream(root + "/proc/" + kNames[i], std::ios::binary) << texts[i];
        }
    }

    // The tool with the records kept in records_; |shell| runs it through
    // sh -c with that text after the command (a redirection).
    RunResult tool(const std::vector<std::string>& args, const std::string& shell = "") const {
        std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
        argv.push_back("-q");
        argv.insert(argv.end(), args.begin(), args.end());
        if (!shell.empty())
            argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$@\" " + shell, "sh"});
        return runProgram(argv, "", {"TOUCHSCREENCTL_RECORDS=" + records_});
    }

    // Every node's mtime set far back, so that any write shows.
    void ageNodes(const std::string& root) const {
        const timespec old[2] = {{1000, 0}, {1000, 0}};
        for (const char* name : kNames) {
            utimensat(AT_FDCWD, (root + "/proc/" + name).c_str(), old, 0);
        }
    }
    int writtenNodes(const std::string& root) const {
        int written = 0;
        for (const char* name : kNames) {
            struct stat st = {};
            stat((root + "/proc/" + name).c_str(), &st);
            if (st.st_mtim.tv_sec != 1000) ++written;
        }
        return written;
    }

    std::string records_;
    std::string tree_;
};

// While a node may be changed, the record file holds the command that
// stderr shows; once every node is back it is gone, and where one is not
// proven back it stays.
TEST_F(RestoreRecordTest, TheRecordHoldsTheCommandUntilEveryNodeIsBack) {
    REQUIRE_FUSE();
    std::vector<std::string> argv = {"/usr/bin/env", "TOUCHSCREENCTL_RECORDS=" + records_};
    for (const std::string& word : commandFor(TOUCHSCREENCTL_PATH)) argv.push_back(word);
    argv.insert(argv.end(), {"-q", "--simulate", "--fault", "game_mode:stall", "doctor", "--write"});
    ToolProcess stalled(argv, {});
    usleep(2500 * 1000);  // within game_mode's first write, which waits 5 s
    std::vector<std::string> kept = files(records_);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], records_ + "/restore-" + std::to_string(stalled.pid()));
    std::string record = contents(kept[0]);
    ASSERT_TRUE(stalled.wait(20));
    EXPECT_EQ(stalled.exitCode(), 1);
    std::string command = printedCommand(stalled.err());
    ASSERT_NE(command, "") << stalled.err();
    // The record names the tool itself, which need not be on PATH.
    ASSERT_EQ(command.rfind("touchscreenctl ", 0), 0u) << command;
    EXPECT_EQ(record, "#!/bin/sh\n'" + fs::canonical(TOUCHSCREENCTL_PATH).string() + "'" +
                              command.substr(sizeof("touchscreenctl") - 1) + "\n");
    EXPECT_NE(stalled.err().find("touchscreenctl: the same command is kept in " + kept[0] +
                                 " until every node is back\n"),
              std::string::npos)
            << stalled.err();
    // game_mode did not answer: not proven back, so the record stays.
    EXPECT_EQ(files(records_), kept);
    fs::remove(kept[0]);

    RunResult clean = tool({"--root", tree_, "doctor", "--write"});
    EXPECT_NE(printedCommand(clean.err), "") << clean.err;
    EXPECT_EQ(files(records_), std::vector<std::string>{}) << clean.out;
}

// stderr lost (2>/dev/full): the record alone lets the run go on, and every
// node comes back; with the record's folder impossible too, no node is
// written at all.
TEST_F(RestoreRecordTest, WithoutStderrTheRecordAloneLetsTheRunWrite) {
    ageNodes(tree_);
    RunResult kept = tool({"--root", tree_, "doctor", "--write"}, "2>/dev/full");
    EXPECT_EQ(kept.exitCode, 1) << "stderr was lost";
    EXPECT_EQ(writtenNodes(tree_), 5) << kept.out;
    EXPECT_EQ(contents(tree_ + "/proc/game_mode"), "2\n");
    EXPECT_EQ(files(records_), std::vector<std::string>{});

    std::ofstream(dir_ + "/file") << "a file, not a folder";
    records_ = dir_ + "/file/records";
    ageNodes(tree_);
    RunResult neither = tool({"--root", tree_, "doctor", "--write"}, "2>/dev/full");
    EXPECT_EQ(neither.exitCode, 1);
    EXPECT_EQ(writtenNodes(tree_), 0) << neither.out;
    EXPECT_EQ(lineOf(nodeBlock(neither.out, "game_mode"), "  write "),
              "  write    not tried: the restore command could be kept neither on stderr nor in a "
              "file (cannot make " +
                      records_ + ": errno = 20 (ENOTDIR: Not a directory))")
            << neither.out;
}

// Bytes no terminal shows as they are (0xff, ESC, C1, a quote, a
// backslash), in the nodes and in the root's name: the printed command is
// printable ASCII alone, and run by dash, bash or mksh it puts back every
// byte.
TEST_F(RestoreRecordTest, ThePrintedCommandPutsBackTheExactBytesUnderDashBashAndMksh) {
    const std::string root = dir_ + "/r\n\x1b[1m'x \\y $HOME";
    const std::vector<std::string> texts = {"disable\n", "\xff\x1b'\"\\\n", "3\n", "1,0",
                                            "caf\xc3\xa9 \xc2\x9b\x07 `x` $HOME\n"};
    makeTree(root, texts);
    // --root takes the tool's escapes: its own backslash is written doubled.
    RunResult run = tool({"--root", dir_ + "/r\n\x1b[1m'x \\\\y $HOME", "doctor", "--write"});
    std::string command = printedCommand(run.err);
    ASSERT_NE(command, "") << run.err;
    for (char c : command) {
        EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << "byte " << int(static_cast<unsigned char>(c));
    }
    std::string tool;
    for (const std::string& word : commandFor(TOUCHSCREENCTL_PATH)) tool += "'" + word + "' ";
    for (const char* shell : {"/usr/bin/dash", "/bin/bash", "/usr/bin/mksh"}) {
        SCOPED_TRACE(shell);
        if (access(shell, X_OK) != 0) {
            ADD_FAILURE() << shell << " is missing";
            continue;
        }
        for (const char* name : kNames) {
            std::ofstream(root + "/proc/" + name, std::ios::binary | std::ios::trunc) << "junk";
        }
        RunResult pasted =
                runProgram({shell, "-c", "touchscreenctl() { " + tool + "\"$@\"; }; " + command},
                           "", {"TOUCHSCREENCTL_RECORDS=" + records_});
        EXPECT_EQ(pasted.exitCode, 0) << pasted.out << pasted.err;
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(contents(root + "/proc/" + kNames[i]), texts[i]) << kNames[i];
        }
    }
}

// A restore word typed by hand without the newline the node reads: the
// failure says the text is taken byte for byte, and which word would match.
TEST_F(RestoreRecordTest, ARestoreThatReadsOtherwiseShowsTheWordThatWouldMatch) {
    REQUIRE_FUSE();
    RunResult run = tool({"--simulate", "restore", "game_mode=1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "touchscreenctl: cannot restore proc/game_mode to \"1\": it reads \"1\\n\" now; the "
              "text is taken byte for byte, and 'game_mode=1\\n' is the word that matches it\n");
}

// A run of doctor --write whose stderr is a pipe kept full: it waits in its
// first write there, which the test sees, does |meanwhile| and then drains
// the pipe. Its exit status and its table.
RunResult blockedAtFirstLine(const std::vector<std::string>& argv, const std::string& records,
                             const std::string& outPath, const std::function<void()>& meanwhile) {
    RunResult result;
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0 || fcntl(err[1], F_SETPIPE_SZ, 4096) < 0) return result;
    fcntl(err[1], F_SETFL, O_NONBLOCK);
    const std::string fill(4096, '.');
    while (write(err[1], fill.data(), fill.size()) > 0) {
    }
    fcntl(err[1], F_SETFL, 0);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ChildCommand command(argv, {"TOUCHSCREENCTL_RECORDS=" + records});
    pid_t pid = forkProgram(command, [&] {
        dup2(out, STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
    });
    close(out);
    close(err[1]);
    // Waiting in write(2, ...): system call 1 on descriptor 2.
    std::string syscall;
    for (int i = 0; i < 1000 && syscall.rfind("1 0x2 ", 0) != 0; ++i) {
        usleep(10 * 1000);
        syscall = contents("/proc/" + std::to_string(pid) + "/syscall");
    }
    EXPECT_EQ(syscall.rfind("1 0x2 ", 0), 0u) << syscall;
    meanwhile();
    char buf[4096];
    while (read(err[0], buf, sizeof(buf)) > 0) {
    }
    close(err[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = contents(outPath);
    return result;
}

// Another root process renames a plain file (a second name of an outside
// file) over a node after doctor looked at it: during the look itself
// (stopped at the HAL's first log line, -v), or between the save and the
// HAL's first call (stopped printing the restore command, -q). Nothing is
// written to that file; the node is not tried, or its round trip stops
// there and no later node is tried.
TEST_F(RestoreRecordTest, AFileRenamedOverANodeAfterTheLookIsNeverWritten) {
    struct Case {
        const char* when;
        const char* verbosity;
        std::string gestureLine;  // a line of gesture_control's block
        std::string laterWrite;   // the later nodes' write line, or "" for any
    };
    const Case cases[] = {
            {"during the look", "-v",
             "  write    not tried: proc/gesture_control was replaced after doctor looked at it",
             ""},
            {"before the first call", "-q",
             "  finding  proc/gesture_control was replaced during the run: it is a file with 2 "
             "names (hard links): a write would change it wherever else it lies; doctor --write "
             "stopped, and it may not be back",
             "  write    not tried: the run ended at proc/gesture_control"},
    };
    const std::string outside = dir_ + "/outside";
    const std::string kOutside = "root:x:0:0:root:/root:/bin/bash\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        fs::remove_all(tree_);
        makeTree(tree_, {"disable\n", "2\n", "3\n", "1,0", "zone"});
        std::ofstream(outside, std::ios::trunc) << kOutside;
        struct stat before = {};
        ASSERT_EQ(stat(outside.c_str(), &before), 0);
        std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
        argv.insert(argv.end(), {c.verbosity, "--root", tree_, "doctor", "--write"});
        const std::string node = tree_ + "/proc/gesture_control";
        RunResult run = blockedAtFirstLine(argv, records_, dir_ + "/out", [&] {
            ASSERT_EQ(link(outside.c_str(), (tree_ + "/proc/.swap").c_str()), 0);
            ASSERT_EQ(rename((tree_ + "/proc/.swap").c_str(), node.c_str()), 0);
        });
        EXPECT_EQ(run.exitCode, 1);
        struct stat after = {};
        ASSERT_EQ(stat(outside.c_str(), &after), 0);
        EXPECT_EQ(contents(outside), kOutside);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_NE(nodeBlock(run.out, "gesture_control").find(c.gestureLine + "\n"), std::string::npos)
                << run.out;
        for (const char* later : {"game_mode", "panel_direction", "support_pen", "edge_grid_zone"}) {
            if (!c.laterWrite.empty()) {
                EXPECT_EQ(lineOf(nodeBlock(run.out, later), "  write "), c.laterWrite) << later;
            }
        }
        EXPECT_EQ(contents(tree_ + "/proc/game_mode"), "2\n");
    }
}

}  // namespace
