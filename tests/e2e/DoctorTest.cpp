// touchscreenctl doctor: on plain files that a test lays out as a device's
// driver might, and on the simulated panel with its faults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "DoctorOutput.h"
#include "PanelFixture.h"
#include "ReachableCopy.h"
#include "ToolFixtures.h"
#include "ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using ::touchpanel::Fault;
using ::touchpanel::FaultPoint;
using ::touchpanel::Node;

// Used as user and as group: neither root nor the service's 1000, so a node of either is open to
// it only as far as its mode's last digit allows.
constexpr uid_t kNobody = 65534;

RunResult doctorIn(const std::string& root, std::vector<std::string> args,
                   const SpawnOptions& options = {},
                   std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH)) {
    // The subcommand follows the global options and |args| follow the subcommand, so a test can
    // pass only doctor's own options. |argv| may already hold two words, the emulator and the
    // tool.
    argv.insert(argv.end(), {"-q", "--root", root, "doctor"});
    argv.insert(argv.end(), args.begin(), args.end());
    return runTool(argv, options);
}

// Every finding of the JSON is in the table, with its fixes, and no others.
void expectSameFindings(const std::string& table, const nlohmann::json& report) {
    for (const std::string& node : kNodes) {
        SCOPED_TRACE(node);
        std::string block = nodeBlock(table, node);
        // Both sides are empty for a node without findings. A node that the report lacks cannot
        // pass that way: jsonNode then gives null, on which at("findings") throws.
        EXPECT_EQ(tableFindings(block), jsonFindings(jsonNode(report, node))) << block;
    }
}

// The baseline for the cases below: untouched nodes give exit code 0, no findings and a closing
// verdict, and the JSON carries the same facts by name.
TEST_F(PlainNodesTest, GoodNodesAreUsable) {
    RunResult table = doctorIn(dir_, {});
    EXPECT_EQ(table.exitCode, 0) << table.out << table.err;
    EXPECT_EQ(table.err, "");
    EXPECT_NE(table.out.find("  path     " + node("game_mode") + "\n"), std::string::npos);
    // One string over two lines, so the getter's line must directly follow the text's. The
    // driver's word disable comes out as the tool's word off.
    EXPECT_NE(table.out.find("  text     \"disable\\n\"\n  getter   off (code 0)\n"),
              std::string::npos)
            << table.out;
    // Taken from the last "doctor:" to the end of the output, so the verdict must also be the last
    // thing printed.
    EXPECT_EQ(table.out.substr(table.out.rfind("doctor:")), "doctor: every node is usable\n");
    nlohmann::json report = nlohmann::json::parse(doctorIn(dir_, {"--json"}).out);
    EXPECT_TRUE(report.at("usable").get<bool>());
    // Fatal, since the lookups that follow make sense only with the full set of nodes.
    ASSERT_EQ(report.at("nodes").size(), kNodes.size());
    const nlohmann::json& palm = jsonNode(report, "game_mode");
    EXPECT_EQ(palm.at("feature"), "big-palm");
    EXPECT_EQ(palm.at("path"), node("game_mode"));
    EXPECT_EQ(palm.at("kind"), "regular file");
    EXPECT_EQ(palm.at("owner"), 1000);
    EXPECT_EQ(palm.at("group"), 1000);
    // The mode is a string of octal digits with its leading zero, unlike the owner and group,
    // which are numbers.
    EXPECT_EQ(palm.at("mode"), "0660");
    EXPECT_EQ(palm.at("text"), "0\n");
    EXPECT_EQ(palm.at("getter").at("code"), 0);
    // Two separate answers: service tells what the service's user may do, openReadWrite what this
    // process managed itself. They part when doctor runs as another user.
    EXPECT_TRUE(palm.at("service").at("readWrite").get<bool>());
    EXPECT_TRUE(palm.at("openReadWrite").at("ok").get<bool>());
    // Checked without a look at whether the host has SELinux: the expected label is reported
    // either way, while the actual one can be null.
    EXPECT_EQ(palm.at("expectedLabel"), "u:object_r:proc_touchscreen:s0");
}

struct Spoiled {
    const char* name;
    // Gets the fixture, for writeNode, and the path of game_mode. A case that spoils another node
    // ignores the path and must name that node below.
    std::function<void(const PlainNodesTest&, const std::string& path)> spoil;
    // The node whose block is compared, without its proc/ prefix.
    std::string node;
    // Empty for a change that leaves the node usable; this also decides the expected exit code and
    // the report's usable.
    std::vector<std::string> findings;  // "what" and its fixes, as the table shows them
};

// Spoils one node per case and compares the complete findings, so that an extra finding fails as
// surely as a missing one. The JSON run must then agree with the table on the exit code, the
// verdict and the findings of all five nodes.
TEST_F(PlainNodesTest, EachSpoiledNodeIsFoundWithItsFix) {
    // The fixes name the device's path, /proc/game_mode, although the node examined lies under the
    // test's own root.
    const std::string chownPalm = "    fix    chown system system /proc/game_mode";
    const std::string chmodPalm = "    fix    chmod 0660 /proc/game_mode";
    // Shared by the missing node and the dangling link: in both, nothing is there to be opened.
    const std::string notExposed = "    fix    the driver does not expose this node";
    // The kind appears in the finding and again in its fix, so both come from the same word:
    // somethingElse("FIFO") gives "find what put a FIFO at /proc/game_mode".
    auto somethingElse = [](const std::string& kind) {
        return "    fix    find what put a " + kind +
               " at /proc/game_mode; the driver's node there must be a regular file";
    };
    // Fixes are repeated under each finding they belong to, so a node with two findings can list
    // the same chown and chmod twice. A missing chown line matters as much as a present one: it
    // says that the owner is already right.
    const std::vector<Spoiled> cases = {
            {"missing",
             [](auto&, const std::string& p) { fs::remove(p); },
             "game_mode",
             {"  finding  proc/game_mode does not exist", notExposed}},
            {"directory",
             [](auto&, const std::string& p) {
                 fs::remove(p);
                 fs::create_directory(p);
             },
             "game_mode",
             {"  finding  it is a directory, not a regular file", somethingElse("directory")}},
            // Opening a FIFO would wait for a writer: the run's deadline tells.
            {"FIFO",
             [](auto&, const std::string& p) {
                 fs::remove(p);
                 mkfifo(p.c_str(), 0666);
             },
             "game_mode",
             {"  finding  it is a FIFO, not a regular file", somethingElse("FIFO")}},
            {"socket",
             [](auto&, const std::string& p) {
                 fs::remove(p);
                 int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                 sockaddr_un address = {};
                 address.sun_family = AF_UNIX;
                 // copy writes no terminator; the last byte of the zeroed address stays untouched
                 // and ends the path.
                 p.copy(address.sun_path, sizeof(address.sun_path) - 1);
                 bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
                 // The socket's file outlives its descriptor, and that file is what doctor has to
                 // meet.
                 close(fd);
             },
             "game_mode",
             {"  finding  it is a socket, not a regular file", somethingElse("socket")}},
            // A device by way of a link, so that no mknod is needed.
            {"character device",
             [](auto&, const std::string& p) {
                 fs::remove(p);
                 // A link that leads somewhere is judged by its target, so the finding speaks of a
                 // character device and not of a link.
                 fs::create_symlink("/dev/null", p);
             },
             "game_mode",
             {"  finding  it is a character device, not a regular file",
              somethingElse("character device")}},
            {"dangling link",
             [](auto&, const std::string& p) {
                 fs::remove(p);
                 // The target is relative, so it is looked up beside the link, where nothing has
                 // that name. Only such a link is reported as a link.
                 fs::create_symlink("nowhere", p);
             },
             "game_mode",
             {"  finding  it is a dangling symbolic link, not a regular file", notExposed}},
            {"root-owned 0600",
             [](auto&, const std::string& p) {
                 // With root as owner and group, the service counts among the others, whose digit
                 // in 0600 is 0: it may neither read nor write. Mode and owner both need a fix.
                 chown(p.c_str(), 0, 0);
                 chmod(p.c_str(), 0600);
             },
             "game_mode",
             {"  finding  the service (user system, group system) may not open it; the HAL "
              "opens it read-write to set it",
              chownPalm, chmodPalm}},
            {"root-owned 0644, as the driver makes it",
             [](auto&, const std::string& p) {
                 // The others' digit 4 does two things: it lets the service read but not write,
                 // and it lets everyone else read as well. Hence two findings, each with both
                 // fixes.
                 chown(p.c_str(), 0, 0);
                 chmod(p.c_str(), 0644);
             },
             "game_mode",
             {"  finding  the service (user system, group system) may read it but not write "
              "it; the HAL opens it read-write to set it",
              chownPalm, chmodPalm,
              "  finding  its mode 0644 lets every process read it, where only the service should",
              chownPalm, chmodPalm}},
            {"root-owned 0222",
             [](auto&, const std::string& p) {
                 // The mirror image of 0644: the others' digit 2 gives the service writing without
                 // reading, and gives the same to every process.
                 chown(p.c_str(), 0, 0);
                 chmod(p.c_str(), 0222);
             },
             "game_mode",
             {"  finding  the service (user system, group system) may write it but not read "
              "it; the HAL opens it read-write to set it",
              chownPalm, chmodPalm,
              "  finding  its mode 0222 lets every process write it, where only the service "
              "should",
              chownPalm, chmodPalm}},
            {"system-owned 0440",
             [](auto&, const std::string& p) {
                 // The owner's digit 4 allows reading alone. The owner is right, so chmod is the
                 // only fix, and the others' digit 0 leaves no second finding.
                 chown(p.c_str(), 1000, 1000);
                 chmod(p.c_str(), 0440);
             },
             "game_mode",
             {"  finding  the service (user system, group system) may read it but not write "
              "it; the HAL opens it read-write to set it",
              chmodPalm}},
            // The service may use these, and so may everyone else.
            {"root-owned 0666",
             [](auto&, const std::string& p) {
                 // The others' digit 6 gives the service all it needs, so nothing is said about
                 // its access; the one finding is that everybody else has the same.
                 chown(p.c_str(), 0, 0);
                 chmod(p.c_str(), 0666);
             },
             "game_mode",
             {"  finding  its mode 0666 lets every process read and write it, where only the "
              "service should",
              chownPalm, chmodPalm}},
            {"system-owned 4777",
             [](auto&, const std::string& p) { chmod(p.c_str(), 04777); },
             "game_mode",
             {"  finding  its mode 4777 lets every process read and write it, where only the "
              "service should, and has the setuid bit, which no node needs",
              chmodPalm}},
            {"system-owned 2660, closed to others",
             [](auto&, const std::string& p) { chmod(p.c_str(), 02660); },
             "game_mode",
             {"  finding  its mode 2660 has the setgid bit, which no node needs", chmodPalm}},
            {"group system, 0660: usable",
             [](auto&, const std::string& p) {
                 // The service gets in through its group, whose digit is 6, and the others have 0.
                 // Root as owner is therefore no finding: doctor judges what the mode and ids
                 // allow, not whether they equal the usual ones.
                 chown(p.c_str(), 0, 1000);
                 chmod(p.c_str(), 0660);
             },
             "game_mode",
             {}},
            {"words the HAL does not know",
             [](const PlainNodesTest& t, const std::string&) {
                 // "on" is the tool's word for this state, not the driver's: the getter looks for
                 // enable or disable at the start of the text and gives code -1 for anything else.
                 t.writeNode("gesture_control", "on\n");
             },
             "gesture_control",
             {"  finding  the HAL's getter makes unrecognised (code -1) of \"on\\n\"",
              "    fix    the driver must report a text that begins with enable or disable"}},
            {"a state beyond the documented",
             [](const PlainNodesTest& t, const std::string&) {
                 // 9 is read as a number but lies outside 0 to 3, so the getter gives -1,
                 // unrecognised, and not the -2 of a failed read.
                 t.writeNode("panel_direction", "9\n");
             },
             "panel_direction",
             {"  finding  the HAL's getter makes unrecognised (code -1) of \"9\\n\"",
              "    fix    the driver must report a leading decimal number, 0 to 3"}},
            // readInt takes a negative number for a failed read, and no digits for 0.
            {"a negative number",
             [](const PlainNodesTest& t, const std::string&) {
                 // The text -1 ends as code -2 and not as code -1, so the finding says unreadable
                 // although the read itself worked.
                 t.writeNode("panel_direction", "-1\n");
             },
             "panel_direction",
             {"  finding  the HAL's getter makes unreadable (code -2) of \"-1\\n\"",
              "    fix    the driver must report a leading decimal number, 0 to 3"}},
            {"words where a number belongs",
             [](const PlainNodesTest& t, const std::string&) { t.writeNode("support_pen", "on\n"); },
             "support_pen",
             {"  finding  the HAL's getter makes off (code 0) of \"on\\n\", which has no "
              "leading number",
              "    fix    the driver must report a leading decimal number, 1 with the pen on, 0 "
              "off"}},
    };
    for (const Spoiled& c : cases) {
        SCOPED_TRACE(c.name);
        // Pairs up with the SetUp that gtest runs before the body and the TearDown it runs after,
        // so that one case's spoiling does not reach the next.
        TearDown();
        SetUp();
        c.spoil(*this, node("game_mode"));
        RunResult table = doctorIn(dir_, {});
        // Any finding at all makes the exit code 1; the one case without findings must give 0.
        EXPECT_EQ(table.exitCode, c.findings.empty() ? 0 : 1) << table.out << table.err;
        std::string block = nodeBlock(table.out, c.node);
        size_t first = block.find("  finding  ");
        std::string expected;
        for (const std::string& line : c.findings) expected += line + "\n";
        // Compares everything from the first finding to the block's end, in order, instead of
        // searching for single lines.
        EXPECT_EQ(first == std::string::npos ? "" : block.substr(first), expected) << block;
        RunResult json = doctorIn(dir_, {"--json"});
        EXPECT_EQ(json.exitCode, table.exitCode);
        nlohmann::json report = nlohmann::json::parse(json.out);
        EXPECT_EQ(report.at("usable").get<bool>(), c.findings.empty());
        // Covers the other nodes too, so a finding that only one of the two outputs has is noticed
        // wherever it stands.
        expectSameFindings(table.out, report);
    }
}

// Separates what this process cannot do from what the service cannot: the tool runs as nobody,
// first on a node that is closed to both, then on one that is closed only to nobody.
TEST_F(PlainNodesTest, ANodeThisProcessCannotReadGivesTheErrno) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
    // The build may lie where nobody cannot reach it.
    ReachableCopy tool(TOUCHSCREENCTL_PATH, TOUCHSCREEN_IMPL_PATH);
    // Having nowhere to put the copy is the host's limit and skips the test; any other trouble
    // with the copy fails it.
    if (tool.noPlace()) GTEST_SKIP() << tool.error();
    ASSERT_EQ(tool.error(), "");
    chown(node("game_mode").c_str(), 0, 0);  // root's, as this test is root
    chmod(node("game_mode").c_str(), 0600);
    SpawnOptions asNobody;
    // The directory the test itself runs in may be closed to nobody, just as the build may be.
    asNobody.cwd = tool.dir();
    asNobody.uid = kNobody;
    asNobody.gid = kNobody;
    RunResult table = doctorIn(dir_, {}, asNobody, tool.command());
    EXPECT_EQ(table.exitCode, 1) << table.out << table.err;
    std::string block = nodeBlock(table.out, "game_mode");
    // Neither open works, and the errno of each is shown by number, name and text.
    EXPECT_NE(block.find("  open     read-only errno = 13 (EACCES: Permission denied); read-write "
                         "errno = 13 (EACCES: Permission denied)\n"),
              std::string::npos)
            << block;
    EXPECT_NE(block.find("  finding  this process cannot open it read-only: errno = 13 (EACCES: "
                         "Permission denied)\n"),
              std::string::npos)
            << block;
    // The getter meets the same refusal and answers -2, its code for a failed read.
    EXPECT_NE(block.find("  getter   unreadable (code -2)\n"), std::string::npos) << block;
    // The service, unlike this process, may open a node that is 0666.
    chmod(node("game_mode").c_str(), 0666);
    // The execute bit alone lets nobody open a node in proc by its name; listing the folder stays
    // closed to it.
    chmod((dir_ + "/proc").c_str(), 0711);
    // 0660 with owner and group 1000 suits the service and shuts nobody out. The node needs no
    // change then, so the fix expected below is to run doctor as someone else.
    chmod(node("panel_direction").c_str(), 0660);
    chown(node("panel_direction").c_str(), 1000, 1000);
    table = doctorIn(dir_, {}, asNobody, tool.command());
    block = nodeBlock(table.out, "panel_direction");
    EXPECT_NE(block.find("    fix    run doctor as root or as the service's user to see what the "
                         "service sees\n"),
              std::string::npos)
            << block;
}

// doctor shows and judges a node's whole text, beside the 64 bytes of it
// that the zone's getter hands back.
TEST_F(PlainNodesTest, ALongZoneIsShownWhole) {
    // "0," to "9," fill 20 bytes and "10," to "36," another 81, which makes 101; the resize drops
    // the last comma. Rising numbers, unlike one repeated character, show where a text was cut or
    // shifted.
    std::string zone;
    for (int i = 0; zone.size() < 100; ++i) zone += std::to_string(i) + ",";
    zone.resize(100);
    writeNode("edge_grid_zone", zone);
    RunResult table = doctorIn(dir_, {});
    // A zone the getter cannot hand back whole is a finding of its own.
    EXPECT_EQ(table.exitCode, 1) << table.out << table.err;
    std::string block = nodeBlock(table.out, "edge_grid_zone");
    EXPECT_NE(block.find("  finding  the zone is 100 bytes"), std::string::npos) << block;
    EXPECT_NE(block.find("  text     \"" + zone + "\"\n"), std::string::npos) << block;
    // The first 64 bytes end in "23,24": 20 bytes up to "9,", 42 up to "23,", then two digits.
    EXPECT_NE(block.find("  getter   \"" + zone.substr(0, 64) + "\"\n"), std::string::npos) << block;
    nlohmann::json report = nlohmann::json::parse(doctorIn(dir_, {"--json"}).out);
    const nlohmann::json& node = jsonNode(report, "edge_grid_zone");
    EXPECT_EQ(node.at("text"), zone);
    // The JSON keeps the two apart in the same way, the whole text in one field and the getter's
    // 64 bytes in another.
    EXPECT_EQ(node.at("getter").at("text"), zone.substr(0, 64));
}

// Expects the remark once per node in the table, and a null label in the JSON in place of an empty
// string.
TEST_F(PlainNodesTest, WithoutSelinuxEachNodeSaysSo) {
    RunResult table = doctorIn(dir_, {});
    nlohmann::json report = nlohmann::json::parse(doctorIn(dir_, {"--json"}).out);
    // The report itself says which kind of host this is, so the test need not find out by means of
    // its own.
    if (report.at("selinux").get<bool>()) GTEST_SKIP() << "SELinux is enabled here";
    size_t count = 0;
    // Each search starts one past the last match, so a line is counted once and the loop ends at
    // npos.
    for (size_t at = 0;
         (at = table.out.find("  selinux  no SELinux here\n", at)) != std::string::npos; ++at) {
        ++count;
    }
    EXPECT_EQ(count, kNodes.size()) << table.out;
    EXPECT_TRUE(jsonNode(report, "game_mode").at("label").is_null());
}

// The simulated panel, with the faults a device's driver might have.
class DoctorOnPanelTest : public ToolOnPanelTest {
  protected:
    RunResult doctor(std::vector<std::string> args) { return doctorIn(dir_, std::move(args)); }
};

struct PanelCase {
    const char* name;
    // The single fault of the case; the other nodes behave normally.
    Fault fault;
    // A fault in writing, or a text that ignores writes, comes to light only when doctor sets
    // values, so those cases pass --write.
    std::vector<std::string> args;
    std::string node;
    // Pieces of lines are enough, unlike in Spoiled: other output may stand between them.
    std::vector<std::string> lines;  // in the node's block, in this order
};

// Checks that a driver's misbehaviour, not just a file's mode or owner, leads to a finding. The
// table must hold the given pieces in order, and the JSON must report the same findings.
TEST_F(DoctorOnPanelTest, FaultsAreFoundWithTheirFix) {
    // The findings come from two sources. One judges the service by mode and owner and offers
    // chmod; the other reports the errno this process got when it tried. Under open-write=EACCES
    // just the second is expected, so its fix points at the driver's open handler. The numbers
    // beside the names, such as 121 for EREMOTEIO, are Linux's.
    const std::vector<PanelCase> cases = {
            {"absent",
             tableFault(Node::kPen, FaultPoint::kAbsent, ENOENT),
             {},
             "support_pen",
             {"  kind     missing\n", "  finding  proc/support_pen does not exist\n",
              "    fix    the driver does not expose this node\n"}},
            {"read-only",
             tableFault(Node::kBigPalm, FaultPoint::kReadOnly),
             {},
             "game_mode",
             {"mode 0444\n",
              "  open     read-only ok; read-write errno = 13 (EACCES: Permission denied)\n",
              "  finding  the service (user system, group system) may read it but not write it",
              "    fix    chmod 0660 /proc/game_mode\n",
              "  finding  this process cannot open it read-write: errno = 13 (EACCES: "
              "Permission denied)\n"}},
            {"write-only",
             tableFault(Node::kGesture, FaultPoint::kWriteOnly),
             {},
             "gesture_control",
             {"mode 0222\n",
              "  service  user system (1000), group system (1000): may write, not read\n",
              "  finding  the service (user system, group system) may write it but not read it",
              "    fix    chmod 0660 /proc/gesture_control\n",
              "  finding  this process cannot open it read-only: errno = 13 (EACCES: "
              "Permission denied)\n"}},
            {"a read error",
             tableFault(Node::kGesture, FaultPoint::kRead, EIO),
             {},
             "gesture_control",
             {"  finding  reading it fails: errno = 5 (EIO: Input/output error)\n",
              "    fix    the driver fails the read: see its read handler\n"}},
            {"open-write=EACCES",
             tableFault(Node::kEdgeInhibition, FaultPoint::kOpenWrite, EACCES),
             {},
             "panel_direction",
             {"  finding  this process cannot open it read-write: errno = 13 (EACCES: "
              "Permission denied)\n",
              "    fix    the driver refuses the open: see its open handler\n"}},
            {"a write error",
             tableFault(Node::kBigPalm, FaultPoint::kWrite, EREMOTEIO),
             {"--write"},
             "game_mode",
             {"  write    took none; refused \"0\", \"1\", \"2\"\n",
              "  restored yes, no write took\n",
              "  finding  the driver refused the documented value 0: write_int failed to write "
              "proc/game_mode, errno = 121 (EREMOTEIO: Remote I/O error)\n",
              "    fix    the driver must take 0\n"}},
            {"a refused documented value",
             tableFault(Node::kPen, FaultPoint::kWrite, EINVAL),
             {"--write"},
             "support_pen",
             {"  finding  the driver refused the documented value off: edge_gridzone failed to "
              "write proc/support_pen, errno = 22 (EINVAL: Invalid argument)\n"}},
            {"a text that never changes",
             tableFault(Node::kGesture, FaultPoint::kText, 0, "enable\n"),
             {"--write"},
             "gesture_control",
             {"  write    took \"on\", \"off\"; refused none\n",
              "  finding  after set off the HAL read back on (code 1), not off (code 0)\n"}},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one panel. A fault left from the last case, often on another node, would
        // keep the exit code at 1 and hide that the new one went unnoticed.
        panel_->clearFaults();
        panel_->setFault(c.fault);
        RunResult table = doctor(c.args);
        EXPECT_EQ(table.exitCode, 1) << table.out << table.err;
        std::string block = nodeBlock(table.out, c.node);
        size_t at = 0;
        for (const std::string& line : c.lines) {
            size_t found = block.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << "\nin\n" << block;
            // Going on after the match is what enforces the order. After a miss the position
            // stays, so the remaining lines are still looked for and reported.
            if (found != std::string::npos) at = found + line.size();
        }
        // Takes over the case's own options: without --write the JSON run would not meet a write
        // fault, and its findings would differ from the table's.
        std::vector<std::string> json = c.args;
        json.push_back("--json");
        nlohmann::json report = nlohmann::json::parse(doctor(json).out);
        EXPECT_FALSE(report.at("usable").get<bool>());
        expectSameFindings(table.out, report);
    }
}

// Compares the nodes' texts before and after --write in three situations: when everything works,
// when one node refuses writes, and when one node's text cannot be seen to change.
TEST_F(DoctorOnPanelTest, WriteLeavesEveryNodeAsItFoundIt) {
    // With the nodes still at their first texts, a tool that put back fixed defaults would look
    // the same as one that restores what it found.
    moveAwayFromTheStart();
    const std::vector<std::string> before = texts();
    RunResult clean = doctor({"--write"});
    EXPECT_EQ(clean.exitCode, 0) << clean.out << clean.err;
    EXPECT_EQ(texts(), before);
    // A set that fails midway, on the second node of five.
    panel_->setFault(Node::kBigPalm, FaultPoint::kWrite, EIO);
    RunResult failing = doctor({"--write"});
    EXPECT_EQ(failing.exitCode, 1);
    // The refused node must not stop the others from being put back, whether they come before or
    // after it.
    EXPECT_EQ(texts(), before);
    // A text that never changes: put back, though it cannot show that.
    panel_->clearFaults();
    // Reads of this node now give "3\n" whatever is written to it.
    panel_->setFault({Node::kEdgeInhibition, FaultPoint::kText, 0, "3\n"});
    RunResult json = doctor({"--write", "--json"});
    nlohmann::json report = nlohmann::json::parse(json.out);
    const nlohmann::json& write = jsonNode(report, "panel_direction").at("write");
    // Null is a third answer beside yes and no: the old text was written back, but reading cannot
    // confirm it.
    EXPECT_TRUE(write.at("restored").is_null());
    // The four documented values, 0 to 3. Fatal, because the lines below index into the array.
    ASSERT_EQ(write.at("values").size(), 4u);
    EXPECT_EQ(write.at("values")[0].at("value"), "0");
    // 0 was set and 3 is read back, so this value must carry a problem; only a set of 3 could
    // agree with the fixed text.
    EXPECT_FALSE(write.at("values")[0].at("problem").is_null());
    // Removed first, so that the last comparison is not made against the fixed text.
    panel_->clearFaults();
    EXPECT_EQ(texts(), before);
}

// The text goes back before a signal ends the tool.
TEST_F(DoctorOnPanelTest, SignalsDuringTheRoundTripWaitUntilTheTextIsBack) {
    // Needed here too: a run that is stopped halfway has to bring back texts that differ from the
    // defaults.
    moveAwayFromTheStart();
    const std::vector<std::string> before = texts();
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.insert(argv.end(), {"-q", "--root", dir_, "doctor", "--write"});
    // One undisturbed run measures how long the tool takes. The random delays are drawn from 0 to
    // that time, so the signals are spread over the start, the round trip and the end.
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(runTool(argv, {}).exitCode, 0);
    auto took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
    // Seeded anew for each execution, so different moments are tried every time, and a failure
    // need not come back under the same run number.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<long> delay(0, took.count());
    int interrupted = 0;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        ToolProcess tool(argv, {});
        usleep(static_cast<useconds_t>(delay(random)));
        // Even runs send SIGTERM and odd ones SIGINT, ten of each.
        tool.signal(run % 2 == 0 ? SIGTERM : SIGINT);
        // Fatal, because the texts may be compared only after the tool has ended: while it runs, a
        // node can rightly hold a trial value.
        ASSERT_TRUE(tool.wait(20)) << "did not end";
        // A signal that arrives after the tool's work is done may find it already exiting
        // normally. Such runs are not counted, and the count is not asserted, since the timing is
        // left to chance.
        if (tool.termSignal() != 0) ++interrupted;
        // The texts were taken once, before the loop, so a run that leaves a wrong one can make
        // later runs fail as well; the first failing run is the one to look at.
        EXPECT_EQ(texts(), before);
    }
    // Goes into gtest's XML or JSON report, where a count near 0 shows that the signals hardly
    // ever hit a running tool.
    RecordProperty("interrupted", interrupted);
}

}  // namespace
