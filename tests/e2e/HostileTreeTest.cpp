// touchscreenctl as root on a tree it does not own: it never writes outside
// a node, never waits on one for good, and every writer of one set of nodes
// takes the same lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DoctorOutput.h"
#include "PanelFixture.h"
#include "ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using ::touchpanel::Node;

const char* const kNames[] = {"gesture_control", "game_mode", "panel_direction", "support_pen",
                              "edge_grid_zone"};
const char* const kTexts[] = {"disable\n", "2\n", "3\n", "1,0", "zone"};
constexpr char kOutside[] = "root:x:0:0:root:/root:/bin/bash\n";

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Holds the writers' lock on a folder or a node, as a running doctor
// --write does.
class HeldLock {
  public:
    explicit HeldLock(const std::string& folder)
        : fd_(open(folder.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0) << folder;
    }
    ~HeldLock() { close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

  private:
    int fd_;
};

// Plain files laid out as the driver's nodes, and a file outside them that
// stands for /etc/passwd.
class HostileTreeTest : public ::testing::Test {
  public:  // for the cases' set-up
    void SetUp() override {
        char tmpl[] = "/tmp/touchscreenctl-hostile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = fs::canonical(tmpl).string();
        fs::create_directory(dir_ + "/proc");
        for (size_t i = 0; i < 5; ++i)
            std::ofstream(node(kNames[i]), std::ios::binary) << kTexts[i];
        std::ofstream(outside(), std::ios::binary) << kOutside;
    }
    void TearDown() override {
        chmod(dir_.c_str(), 0700);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string node(const std::string& name) const { return dir_ + "/proc/" + name; }
    std::string outside() const { return dir_ + "/outside"; }
    bool nodesAsFound() const {
        for (size_t i = 0; i < 5; ++i) {
            // What a case put in a node's place is the outside file's.
            if (fs::is_symlink(node(kNames[i])) || fs::hard_link_count(node(kNames[i])) > 1) {
                continue;
            }
            if (contents(node(kNames[i])) != kTexts[i]) return false;
        }
        return true;
    }
    RunResult tool(const std::string& root, const std::vector<std::string>& args) const {
        std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
        argv.insert(argv.end(), {"-q", "--root", root});
        argv.insert(argv.end(), args.begin(), args.end());
        return runTool(argv, {});
    }

    std::string dir_;
};

TEST_F(HostileTreeTest, EachTreeHasItsExactOutcome) {
    struct Case {
        const char* name;
        std::function<void(HostileTreeTest&)> make;
        std::vector<std::string> args;
        int exitCode;
        std::string err;        // the whole of stderr, with DIR for the tree; "" for any
        std::string writeLine;  // game_mode's write line in the table, or ""
    };
    const Case cases[] = {
            {"a node linked to a file outside",
             [](HostileTreeTest& t) {
                 fs::remove(t.node("game_mode"));
                 fs::create_symlink(t.outside(), t.node("game_mode"));
             },
             {"doctor", "--write"},
             1,
             "",
             "  write    not tried: it is a symbolic link to \"DIR/outside\", which is neither "
             "/proc/game_mode nor another file in DIR/proc"},
            {"a node hard-linked to a file outside",
             [](HostileTreeTest& t) {
                 fs::remove(t.node("game_mode"));
                 fs::create_hard_link(t.outside(), t.node("game_mode"));
             },
             {"doctor", "--write"},
             1,
             "",
             "  write    not tried: it is a file with 2 names (hard links): a write would change "
             "it wherever else it lies"},
            {"a nodes' folder that anyone may write",
             [](HostileTreeTest& t) { chmod((t.dir_ + "/proc").c_str(), 0777); },
             {"doctor", "--write"},
             1,
             "touchscreenctl: cannot run doctor --write: DIR/proc (mode 0777) may be changed by "
             "users other than root and this one\n",
             ""},
            {"a folder above it that anyone may write",
             [](HostileTreeTest& t) { chmod(t.dir_.c_str(), 0777); },
             {"set", "big-palm", "1"},
             1,
             "touchscreenctl: cannot set big-palm to 1: DIR (mode 0777) may be changed by users "
             "other than root and this one\n",
             ""},
            {"a sticky folder with another user's node",
             [](HostileTreeTest& t) {
                 chmod((t.dir_ + "/proc").c_str(), 01777);
                 ASSERT_EQ(chown(t.node("game_mode").c_str(), 65534, 65534), 0);
             },
             {"doctor", "--write"},
             1,
             "",
             "  write    not tried: it belongs to user 65534 in DIR/proc, which others may write: "
             "it could be replaced during the run"},
            {"a set while another writer holds the nodes",
             [](HostileTreeTest&) {},
             {"set", "big-palm", "1"},
             1,
             "touchscreenctl: cannot set big-palm to 1: another doctor --write, set or restore "
             "writes the nodes in DIR/proc; run it again once that one has ended\n",
             ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.make(*this);
        struct stat before = {};
        ASSERT_EQ(stat(outside().c_str(), &before), 0);
        std::unique_ptr<HeldLock> lock;
        if (std::string(c.name).find("another writer") != std::string::npos) {
            lock = std::make_unique<HeldLock>(dir_ + "/proc");
        }
        RunResult run = tool(dir_, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        auto withDir = [&](std::string text) {
            for (size_t at; (at = text.find("DIR")) != std::string::npos;) {
                text.replace(at, 3, dir_);
            }
            return text;
        };
        if (!c.err.empty()) {
            EXPECT_EQ(run.err, withDir(c.err));
        }
        if (std::string(c.name) == "a node linked to a file outside") {
            EXPECT_EQ(lineOf(nodeBlock(run.out, "game_mode"), "  link "),
                      "  link     symbolic link to \"" + outside() + "\"");
            // Not opened at all: its text is not the tree's to show, nor
            // the HAL's to read.
            std::string block = nodeBlock(run.out, "game_mode");
            EXPECT_EQ(lineOf(block, "  text "), "");
            EXPECT_EQ(lineOf(block, "  getter "), "");
            EXPECT_EQ(lineOf(block, "  finding  a write by its path could reach another file: "),
                      "  finding  a write by its path could reach another file: it is a symbolic "
                      "link to \"" +
                              outside() +
                              "\", which is neither /proc/game_mode nor another file in " + dir_ +
                              "/proc")
                    << block;
            // Its owner and mode are the outside file's: no fix line may
            // change them.
            EXPECT_EQ(block.find("chown"), std::string::npos) << block;
            EXPECT_EQ(block.find("chmod"), std::string::npos) << block;
            EXPECT_EQ(run.out.find("root:x:0:0"), std::string::npos);
        }
        if (!c.writeLine.empty()) {
            EXPECT_EQ(lineOf(nodeBlock(run.out, "game_mode"), "  write "), withDir(c.writeLine))
                    << run.out;
        }
        struct stat after = {};
        ASSERT_EQ(stat(outside().c_str(), &after), 0);
        EXPECT_EQ(contents(outside()), kOutside);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_TRUE(nodesAsFound());
    }
}

// Trees whose nodes lead to another file than the node, and writers that
// meet a lock however they reached it: nothing but the node is written, and
// the watched file (the outside one, or the host's name) keeps its bytes.
TEST_F(HostileTreeTest, OnlyTheNodeItselfIsWritten) {
    struct Case {
        const char* name;
        std::function<bool(HostileTreeTest&)> make;  // false: cannot be made here (skipped)
        std::vector<std::string> args;
        std::string err;        // the whole of stderr, with DIR for the tree; "" for any
        std::string writeLine;  // game_mode's write line in the table, or ""
        const char* held;       // what another writer holds locked, relative to the tree
        std::string watched;    // "" for the outside file
    };
    const std::string hostName = "/proc/sys/kernel/hostname";
    const std::string linkedOut =
            "it is a symbolic link to \"DIR/outside\", which is neither /proc/game_mode nor "
            "another file in DIR/proc";
    auto linkOut = [](HostileTreeTest& t) {
        fs::remove(t.node("game_mode"));
        fs::create_symlink(t.outside(), t.node("game_mode"));
        return true;
    };
    const Case cases[] = {
            {"a node linked to the host name",
             [&](HostileTreeTest& t) {
                 fs::remove(t.node("game_mode"));
                 fs::create_symlink(hostName, t.node("game_mode"));
                 return true;
             },
             {"doctor", "--write"},
             "",
             "  write    not tried: it is a symbolic link to \"" + hostName +
                     "\", which is neither /proc/game_mode nor another file in DIR/proc",
             nullptr,
             hostName},
            {"an outside file bind-mounted over a node",
             [](HostileTreeTest& t) {
                 return mount(t.outside().c_str(), t.node("game_mode").c_str(), "none", MS_BIND,
                              nullptr) == 0;
             },
             {"doctor", "--write"},
             "",
             "  write    not tried: it is a mount point of its own (another file mounted over "
             "DIR/proc/game_mode): a write would reach whatever is mounted there",
             nullptr,
             ""},
            {"a nodes' folder that its group may write, the group another's",
             [](HostileTreeTest& t) {
                 return chown((t.dir_ + "/proc").c_str(), 0, 65534) == 0 &&
                        chmod((t.dir_ + "/proc").c_str(), 0775) == 0;
             },
             {"doctor", "--write"},
             "touchscreenctl: cannot run doctor --write: DIR/proc (mode 0775) may be changed by "
             "users other than root and this one\n",
             "",
             nullptr,
             ""},
            {"a set through a plain-file link out of proc",
             linkOut,
             {"set", "big-palm", "1"},
             "touchscreenctl: cannot set big-palm to 1: " + linkedOut + "\n",
             "",
             nullptr,
             ""},
            {"a restore through a plain-file link out of proc",
             linkOut,
             {"restore", "game_mode=1\\n"},
             "touchscreenctl: cannot restore proc/game_mode to \"1\\n\": " + linkedOut + "\n",
             "",
             nullptr,
             ""},
            {"a set while another writer holds the node itself",
             [](HostileTreeTest&) { return true; },
             {"set", "big-palm", "1"},
             "touchscreenctl: cannot set big-palm to 1: another doctor --write, set or restore "
             "writes DIR/proc/game_mode; run it again once that one has ended\n",
             "",
             "proc/game_mode",
             ""},
            {"a restore while another writer holds the nodes",
             [](HostileTreeTest&) { return true; },
             {"restore", "game_mode=1\\n"},
             "touchscreenctl: cannot restore: another doctor --write, set or restore writes the "
             "nodes in DIR/proc; run it again once that one has ended\n",
             "",
             "proc",
             ""},
    };
    auto withDir = [&](std::string text) {
        for (size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir_);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (!c.make(*this)) {
            std::cout << "skipped \"" << c.name << "\": " << strerror(errno)
                      << " (it needs root, as CI runs)\n";
            continue;
        }
        std::string watched = c.watched.empty() ? outside() : c.watched;
        std::string before = contents(watched);
        std::unique_ptr<HeldLock> lock;
        if (c.held != nullptr) lock = std::make_unique<HeldLock>(dir_ + "/" + c.held);
        RunResult run = tool(dir_, c.args);
        lock.reset();
        umount2(node("game_mode").c_str(), MNT_DETACH);  // the bind mount's, if any
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        if (!c.err.empty()) {
            EXPECT_EQ(run.err, withDir(c.err));
        }
        if (!c.writeLine.empty()) {
            EXPECT_EQ(lineOf(nodeBlock(run.out, "game_mode"), "  write "), withDir(c.writeLine))
                    << run.out;
        }
        EXPECT_EQ(contents(watched), before);
        EXPECT_TRUE(nodesAsFound());
    }
}

// A folder's name is the tree's: what it holds reaches the terminal escaped.
TEST_F(HostileTreeTest, AFolderNameIsEscapedInTheRefusal) {
    std::string named = dir_ + "/a\x1b[31mb";
    fs::create_directories(named + "/proc");
    chmod((named + "/proc").c_str(), 0777);
    RunResult run = tool(named, {"set", "big-palm", "1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "touchscreenctl: cannot set big-palm to 1: " + dir_ +
                               "/a\\x1b[31mb/proc (mode 0777) may be changed by users other than "
                               "root and this one\n");
}

// Two roots that reach one set of nodes (B's proc a link to A's) meet one
// lock: a writer on A refuses B's doctor --write, and names A's folder.
TEST_F(HostileTreeTest, TwoRootsOnOneFolderShareItsLock) {
    std::string other = dir_ + "/b";
    fs::create_directory(other);
    fs::create_directory_symlink(dir_ + "/proc", other + "/proc");
    HeldLock lock(dir_ + "/proc");
    RunResult run = tool(other, {"doctor", "--write"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "touchscreenctl: cannot run doctor --write: another doctor --write, set or restore "
              "writes the nodes in " +
                      dir_ + "/proc; run it again once that one has ended\n");
    EXPECT_TRUE(nodesAsFound());
}

// A set while doctor --write runs on the same nodes: it waits for nobody,
// it is refused whole, and the round trip never undoes a set that took.
TEST_F(HostileTreeTest, ASetDuringDoctorWriteIsRefusedOrKept) {
    constexpr int kRounds = 20;
    int refused = 0;
    int took = 0;
    const std::string refusal =
            "touchscreenctl: cannot set edge-inhibition to 1: another doctor --write, set or "
            "restore writes the nodes in " +
            dir_ + "/proc; run it again once that one has ended\n";
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::ofstream(node("panel_direction"), std::ios::trunc) << "3\n";
        std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
        argv.insert(argv.end(), {"-q", "--root", dir_, "doctor", "--write"});
        ToolProcess doctor(argv, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(round));
        RunResult set = tool(dir_, {"set", "edge-inhibition", "1"});
        ASSERT_TRUE(doctor.wait(30));
        if (set.exitCode == 0) {
            ++took;
            EXPECT_EQ(contents(node("panel_direction")), "1\n") << doctor.out();
        } else {
            ++refused;
            EXPECT_EQ(set.exitCode, 1);
            EXPECT_EQ(set.err, refusal);
            EXPECT_EQ(contents(node("panel_direction")), "3\n") << doctor.out();
        }
    }
    std::cout << kRounds << " sets during doctor --write: " << refused << " refused, " << took
              << " took and were kept\n";
}

// A node swapped for a FIFO at a random moment: the HAL's read-only open of
// it would wait for a writer for good. Every run ends within the bound, and
// so does the next one: the lock went with the run.
TEST_F(HostileTreeTest, AFifoSwappedInNeverHoldsTheTool) {
    int bounded = 0;
    int replaced = 0;
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        TearDown();
        SetUp();
        std::string fifo = dir_ + "/fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
        argv.insert(argv.end(), {"-q", "--root", dir_, "doctor", "--write"});
        ToolProcess run(argv, {});
        std::this_thread::sleep_for(std::chrono::microseconds(round * 1500));
        ASSERT_EQ(rename(fifo.c_str(), node("game_mode").c_str()), 0);
        ASSERT_TRUE(run.wait(30)) << "the run did not end";
        EXPECT_EQ(run.termSignal(), 0);
        EXPECT_TRUE(run.exitCode() == 0 || run.exitCode() == 1) << run.exitCode();
        if (run.out().find("proc/game_mode did not answer within 5 s") != std::string::npos) {
            ++bounded;
            EXPECT_EQ(run.exitCode(), 1);
        }
        if (run.out().find("proc/game_mode was replaced") != std::string::npos) ++replaced;
        EXPECT_EQ(tool(dir_, {"set", "edge-inhibition", "3"}).exitCode, 0);
    }
    std::cout << kRounds << " swaps: " << replaced << " found replaced, " << bounded
              << " ended by the bound\n";
}

}  // namespace
