// touchscreenctl's output as a person and a script read it: one log line per
// message, errnos named, doctor's view of what it could not look at, and the
// library it loads by default.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "DoctorOutput.h"
#include "PanelFixture.h"
#include "ReachableCopy.h"
#include "TempDir.h"
#include "ToolFixtures.h"
#include "ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using ::touchpanel::FaultPoint;
using ::touchpanel::Node;

constexpr uid_t kNobody = 65534;
// What the HAL's getter hands back when it cannot read the zone. A node may hold these very bytes,
// so the text alone does not tell a failure from a value.
constexpr char kGridZoneFailure[] = "fail to getEdgeGridZone";

// Runs the tool with --root put before the caller's arguments, which therefore start with options
// or the command's name. Passing another argv runs a different copy of the tool on the same root.
RunResult toolIn(const std::string& root, std::vector<std::string> args,
                 const SpawnOptions& options = {},
                 std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH)) {
    argv.insert(argv.end(), {"--root", root});
    argv.insert(argv.end(), args.begin(), args.end());
    return runTool(argv, options);
}

// The JSON object of one node in the report that |out| holds.
nlohmann::json jsonNodeIn(const std::string& out, const std::string& node) {
    // A report that is not JSON makes parse() throw, which fails the test. The node is returned by
    // value because the report lives only as long as this call; for an unknown node the result is
    // null, and a later at() on it throws.
    nlohmann::json report = nlohmann::json::parse(out);
    const nlohmann::json& entry = jsonNode(report, node);
    if (entry.is_null()) ADD_FAILURE() << "no " << node << " in " << out;
    return entry;
}

// Five plain files laid out as a driver's nodes; each case spoils some.
class PlainNodesOutputTest : public PlainNodesTest {
  protected:
    PlainNodesOutputTest() : PlainNodesTest("touchscreenctl-output") {}

    // The fixed arguments go in front of the case's own, so doctor({"--json"}) runs the tool with
    // --root DIR -q doctor --json.
    RunResult doctor(std::vector<std::string> args, const SpawnOptions& options = {},
                     std::vector<std::string> tool = commandFor(TOUCHSCREENCTL_PATH)) const {
        args.insert(args.begin(), {"-q", "doctor"});
        return toolIn(dir_, args, options, std::move(tool));
    }
};

// A node text carries any byte; each message stays one line, and nothing
// of it reaches the terminal as a control byte.
TEST_F(PlainNodesOutputTest, LogLinesAreOneLineEachWithTheirBytesEscaped) {
    // The text holds a newline, an escape byte, a bell and a backslash. The newline and the
    // backslash come out in their short forms, \n and \\, and the other two as \x with two hex
    // digits.
    writeNode("edge_grid_zone", "a\nb\x1b[31m\x07\\");
    RunResult get = toolIn(dir_, {"get", "edge-grid-zone"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, "edge-grid-zone: \"a\\nb\\x1b[31m\\x07\\\\\"\n");
    // There is no -q in this run, as the log line itself is under test. The log shows the escaped
    // value bare, while standard output puts it in quotes.
    EXPECT_EQ(get.err, "I: success to read proc/edge_grid_zone, value a\\nb\\x1b[31m\\x07\\\\\n");
    // A carriage return gets no short form: it is logged as \x0d, while the newline after it is
    // logged as \n.
    RunResult set = toolIn(dir_, {"set", "edge-grid-zone", "x\ry\n"});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.err, "I: edge_gridzone success to write proc/edge_grid_zone, value x\\x0dy\\n\n");
}

// The getter's failure text is a zone like any other when the HAL read it.
TEST_F(PlainNodesOutputTest, TheZoneIsJudgedByTheHalsReadNotByItsText) {
    // Here the failure text is the node's real content, so the read succeeds: exit code 0, code 0
    // in the JSON, and a plain quoted zone in both outputs.
    writeNode("edge_grid_zone", kGridZoneFailure);
    RunResult get = toolIn(dir_, {"-q", "get", "edge-grid-zone"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, "edge-grid-zone: \"fail to getEdgeGridZone\"\n");
    nlohmann::json json =
            nlohmann::json::parse(toolIn(dir_, {"get", "edge-grid-zone", "--json"}).out);
    EXPECT_EQ(json.at("features")[0].at("code"), 0);
    EXPECT_EQ(json.at("features")[0].at("meaning"), "zone text");
    RunResult table = doctor({});
    EXPECT_EQ(table.exitCode, 0) << table.out << table.err;
    EXPECT_NE(
            nodeBlock(table.out, "edge_grid_zone").find("  getter   \"fail to getEdgeGridZone\"\n"),
            std::string::npos)
            << table.out;
    // The same text handed back for a read that failed.
    fs::remove(node("edge_grid_zone"));
    // The getter's text is the same as before, but now the read failed, so the exit code is 1 and
    // the word unreadable stands before the quotes.
    get = toolIn(dir_, {"-q", "get", "edge-grid-zone"});
    EXPECT_EQ(get.exitCode, 1);
    EXPECT_EQ(get.out, "edge-grid-zone: unreadable \"fail to getEdgeGridZone\"\n");
}

TEST_F(PlainNodesOutputTest, AZoneTheGetterCutsAtAZeroByteIsAFindingQuotedWhole) {
    // The zero byte is appended as a char, since a string literal converted from a pointer would
    // end at it. The node holds seven bytes, of which the getter hands back the first three.
    writeNode("edge_grid_zone", std::string("1,2") + '\0' + "3,4");
    RunResult table = doctor({});
    EXPECT_EQ(table.exitCode, 1) << table.out << table.err;
    std::string block = nodeBlock(table.out, "edge_grid_zone");
    // In the quoted text \x00 is the zero byte, and the 3 right after it is the node's own next
    // character.
    EXPECT_EQ(tableFindings(block),
              "  finding  the HAL's getter cuts the zone at its zero byte: it hands back \"1,2\" "
              "of \"1,2\\x003,4\"\n"
              "    fix    the driver must report the zone text without a zero byte\n")
            << block;
    // With --write too, no zero byte cuts a finding's sentence short.
    RunResult written = doctor({"--write"});
    RunResult json = doctor({"--write", "--json"});
    // Both outputs must carry the same sentences, so one that is cut short in either of them shows
    // up as a difference.
    EXPECT_EQ(tableFindings(nodeBlock(written.out, "edge_grid_zone")),
              jsonFindings(jsonNodeIn(json.out, "edge_grid_zone")));
    EXPECT_EQ(written.out.find('\0'), std::string::npos);
}

// One way to spoil the root, and what doctor must then say about game_mode in its table and in its
// JSON.
struct LookCase {
    const char* name;
    std::function<void(const std::string& proc)> spoil;
    bool asNobody;
    std::string kindLine;
    // True or false when the look settled the question, null when it could not. A regular file in
    // place of proc proves the node absent, while a proc that may not be searched leaves it open.
    nlohmann::json exists;
    int statErrno;
    std::string finding;
};

// What lstat could not say is not reported as known.
TEST_F(PlainNodesOutputTest, ANodeThatCannotBeLookedAtSaysWhyAndOnlyWhatIsKnown) {
    const std::vector<LookCase> cases = {
            {"proc is a regular file",
             [](const std::string& proc) {
                 fs::remove_all(proc);
                 std::ofstream(proc) << "0\n";
             },
             false, "  kind     unknown: errno = 20 (ENOTDIR: Not a directory)\n", false, ENOTDIR,
             "  finding  cannot look at proc/game_mode: errno = 20 (ENOTDIR: Not a directory)\n"},
            {"proc may not be searched", [](const std::string& proc) { chmod(proc.c_str(), 0700); },
             true, "  kind     unknown: errno = 13 (EACCES: Permission denied)\n", nullptr, EACCES,
             "  finding  cannot look at proc/game_mode: errno = 13 (EACCES: Permission denied)\n"},
            // The link is there, though what it names cannot be.
            {"a link through a regular file",
             [](const std::string& proc) {
                 fs::remove(proc + "/game_mode");
                 // The target is relative to proc, where support_pen is a regular file, so
                 // following the link fails with ENOTDIR although the link itself can be seen.
                 fs::create_symlink("support_pen/game_mode", proc + "/game_mode");
             },
             false, "  kind     unknown: errno = 20 (ENOTDIR: Not a directory)\n", true, ENOTDIR,
             "  finding  cannot look at proc/game_mode: errno = 20 (ENOTDIR: Not a directory)\n"},
            {"missing", [](const std::string& proc) { fs::remove(proc + "/game_mode"); }, false,
             "  kind     missing\n", false, ENOENT,
             "  finding  proc/game_mode does not exist\n"
             "    fix    the driver does not expose this node\n"},
    };
    // The build may lie where nobody cannot reach it.
    ReachableCopy reachable(TOUCHSCREENCTL_PATH, TOUCHSCREEN_IMPL_PATH);
    // Having no folder that every user may enter is accepted, because only the case run as nobody
    // needs the copy and it is skipped then. Any other failure to copy fails the test.
    ASSERT_TRUE(reachable.noPlace() || reachable.error().empty()) << reachable.error();
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Running as another user needs root, and a folder that user may enter.
        if (c.asNobody && (geteuid() != 0 || reachable.noPlace())) continue;
        // Each case needs a fresh root, or the damage of the one before would remain, such as proc
        // being a regular file. The framework calls this pair only once per test, so the loop
        // calls it by hand.
        TearDown();
        SetUp();
        c.spoil(dir_ + "/proc");
        SpawnOptions options;
        std::vector<std::string> tool = commandFor(TOUCHSCREENCTL_PATH);
        // Root may search a directory whatever its mode, so a proc with mode 0700 gives EACCES
        // only to another user. That user gets the copied tool and starts in the copy's folder,
        // which it may enter.
        if (c.asNobody) {
            options.uid = options.gid = kNobody;
            options.cwd = reachable.dir();
            tool = reachable.command();
        }
        RunResult table = doctor({}, options, tool);
        EXPECT_EQ(table.exitCode, 1) << table.out << table.err;
        std::string block = nodeBlock(table.out, "game_mode");
        EXPECT_NE(block.find(c.kindLine), std::string::npos) << block;
        EXPECT_EQ(tableFindings(block), c.finding) << block;
        nlohmann::json node = jsonNodeIn(doctor({"--json"}, options, tool).out, "game_mode");
        EXPECT_EQ(node.at("exists"), c.exists) << node;
        EXPECT_EQ(node.at("statError").at("errno"), c.statErrno) << node;
        // No case yields a file whose owner could be read, so the owner and the verdict about the
        // service must be null and not a guess.
        EXPECT_EQ(node.at("owner"), nullptr);
        EXPECT_EQ(node.at("service"), nullptr);
    }
}

// Opening a FIFO could block and a directory is no node: nothing that is
// not a regular file is opened, read, or handed to the HAL or to --write.
TEST_F(PlainNodesOutputTest, WhatIsNotARegularFileIsNeverOpened) {
    // The first member is more than a label: it is also the exact word that the report must use
    // for the kind, in the JSON and inside its sentences.
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> kinds = {
            {"directory", [](const std::string& p) { fs::create_directory(p); }},
            {"FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0666); }},
            {"socket",
             [](const std::string& p) {
                 int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                 sockaddr_un address = {};
                 address.sun_family = AF_UNIX;
                 p.copy(address.sun_path, sizeof(address.sun_path) - 1);
                 // Binding is what creates the socket's file, and closing the descriptor leaves
                 // that file in place. The path stays NUL-terminated because the address starts
                 // zeroed and its last byte is never written.
                 bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
                 close(fd);
             }},
    };
    for (const auto& [kind, make] : kinds) {
        SCOPED_TRACE(kind);
        TearDown();
        SetUp();
        // The plain file has to go first, since a directory, a FIFO or a socket cannot be made
        // under a name that is taken.
        fs::remove(node("game_mode"));
        make(node("game_mode"));
        nlohmann::json json = jsonNodeIn(doctor({"--json", "--write"}).out, "game_mode");
        EXPECT_EQ(json.at("kind"), kind);
        EXPECT_EQ(json.at("exists"), true);
        // Null means that there was no attempt, unlike an attempt that failed, which would have an
        // errno to report.
        EXPECT_EQ(json.at("openRead"), nullptr) << json;
        EXPECT_EQ(json.at("openReadWrite"), nullptr) << json;
        EXPECT_EQ(json.at("text"), nullptr) << json;
        EXPECT_EQ(json.at("getter"), nullptr) << json;
        EXPECT_EQ(json.at("write").at("why"), "the node is a " + kind + ", not a regular file");
        RunResult table = doctor({"--write"});
        std::string block = nodeBlock(table.out, "game_mode");
        // The spaces around the word match a row label of the table, so the word inside a sentence
        // of a finding does not count.
        EXPECT_EQ(block.find("  open "), std::string::npos) << block;
        EXPECT_EQ(block.find("  text "), std::string::npos) << block;
        EXPECT_EQ(tableFindings(block),
                  "  finding  it is a " + kind +
                          ", not a regular file\n    fix    find what put a " + kind +
                          " at /proc/game_mode; the driver's node there must be a regular file\n")
                << block;
    }
}

// The HAL's own answer for a node that is not there is part of the report.
TEST_F(PlainNodesOutputTest, AMissingNodeIsStillAskedOfTheHal) {
    fs::remove(node("game_mode"));
    RunResult table = doctor({"--write"});
    std::string block = nodeBlock(table.out, "game_mode");
    EXPECT_NE(block.find("  kind     missing\n"), std::string::npos) << block;
    // Both rows are searched for as one string, so the write row must follow the getter row
    // directly.
    EXPECT_NE(block.find("  getter   unreadable (code -2)\n"
                         "  write    not tried: the node is missing\n"),
              std::string::npos)
            << block;
    nlohmann::json json = jsonNodeIn(doctor({"--json"}).out, "game_mode");
    EXPECT_EQ(json.at("getter").at("code"), -2) << json;
    EXPECT_EQ(json.at("getter").at("meaning"), "unreadable") << json;
}

class PanelOutputTest : public PanelTest {};

// Every finding and no other: a node this process cannot open has no read
// that could have failed.
TEST_F(PanelOutputTest, ANodeThatCannotBeOpenedHasExactlyItsFindings) {
    panel_->setFault(Node::kGesture, FaultPoint::kInaccessible);
    RunResult table = toolIn(dir_, {"-q", "doctor"});
    EXPECT_EQ(table.exitCode, 1) << table.out << table.err;
    // The first finding concerns the service's access and has a fix; the other two are this
    // process's own attempts to open the node. The whole text is compared, so an extra finding or
    // a different order fails too.
    const std::string expected =
            "  finding  the service (user system, group system) may not open it; the HAL opens "
            "it read-write to set it\n"
            "    fix    chmod 0660 /proc/gesture_control\n"
            "  finding  this process cannot open it read-only: errno = 13 (EACCES: Permission "
            "denied)\n"
            "  finding  this process cannot open it read-write: errno = 13 (EACCES: Permission "
            "denied)\n";
    EXPECT_EQ(tableFindings(nodeBlock(table.out, "gesture_control")), expected);
    // The JSON's findings are turned into the table's form, so one expected text serves both
    // outputs.
    EXPECT_EQ(jsonFindings(
                      jsonNodeIn(toolIn(dir_, {"-q", "doctor", "--json"}).out, "gesture_control")),
              expected);
}

// The zone has no documented values: --write sets its own text, quoted.
TEST_F(PanelOutputTest, ARefusedZoneIsItsOwnTextNotADocumentedValue) {
    // The zone must be set before the fault is, as the fault makes later writes fail. It contains
    // a tab, which is shown as \x09, so \x095 below is the tab followed by the zone's last 5.
    ASSERT_EQ(toolIn(dir_, {"-q", "set", "edge-grid-zone", "0,0 5\t5"}).exitCode, 0);
    panel_->setFault(Node::kGridZone, FaultPoint::kWrite, EIO);
    RunResult table = toolIn(dir_, {"-q", "doctor", "--write"});
    EXPECT_EQ(table.exitCode, 1) << table.out << table.err;
    std::string block = nodeBlock(table.out, "edge_grid_zone");
    EXPECT_NE(
            block.find("  finding  the driver refused its own zone \"0,0 5\\x095\": edge_gridzone "
                       "failed to write proc/edge_grid_zone, errno = 5 (EIO: Input/output "
                       "error)\n"
                       "    fix    the driver must take \"0,0 5\\x095\"\n"),
            std::string::npos)
            << block;
}

// Arguments and extra environment for one run, with the complete standard error it must produce.
struct FailureLine {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string err;
};

// The tool's own failures name the errno as the HAL's lines do.
TEST(ToolFailureTest, TheToolsOwnFailuresNameTheErrno) {
    const std::vector<FailureLine> cases = {
            {{"--root", "/nonexistent", "status"},
             {},
             "touchscreenctl: cannot run in --root /nonexistent: errno = 2 (ENOENT: No such file "
             "or directory)\n"},
            {{"--root", "/dev/null", "status"},
             {},
             "touchscreenctl: cannot run in --root /dev/null: errno = 20 (ENOTDIR: Not a "
             "directory)\n"},
            {{"--simulate", "status"},
             {"TMPDIR=/nonexistent"},
             "touchscreenctl: cannot make a temporary directory from "
             "/nonexistent/touchscreenctl.XXXXXX: errno = 2 (ENOENT: No such file or "
             "directory)\n"},
    };
    for (const FailureLine& c : cases) {
        // The second argument differs from case to case (/nonexistent, /dev/null, status), which
        // makes it enough to tell them apart.
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult result = runProgram(argv, "", c.env);
        EXPECT_EQ(result.exitCode, 1);
        // The text is compared whole, so each failure must print its one line and nothing besides.
        EXPECT_EQ(result.err, c.err);
    }
}

TEST(ToolOptionsTest, ShortOptionsCombineAndEveryCommandTakesHelp) {
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    // A root that does not exist makes status fail, so success here shows that --version is
    // answered without entering it. The joined -qv must be taken as two options for the run to
    // succeed.
    argv.insert(argv.end(), {"-qv", "--root", "/nonexistent", "--version"});
    RunResult combined = runProgram(argv);
    EXPECT_EQ(combined.exitCode, 0) << combined.err;
    EXPECT_EQ(combined.err, "");
    for (std::string command : {"status", "get", "set", "doctor"}) {
        SCOPED_TRACE(command);
        argv = commandFor(TOUCHSCREENCTL_PATH);
        argv.insert(argv.end(), {command, "--help"});
        RunResult help = runProgram(argv);
        EXPECT_EQ(help.exitCode, 0) << help.err;
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the help begins with the usage line.
        EXPECT_EQ(help.out.rfind("usage: touchscreenctl ", 0), 0u) << help.out;
    }
}

// A copy of the tool loads the library at the same place beside it, never
// the one it was built beside.
TEST(DefaultLibraryTest, TheLibraryIsFoundFromTheToolsOwnDirectory) {
    const std::string dir = makeTempDir("touchscreenctl-copy");
    ASSERT_FALSE(dir.empty());
    fs::path copy = dir;
    fs::path tool = TOUCHSCREENCTL_PATH;
    fs::path impl = TOUCHSCREEN_IMPL_PATH;
    // The build's root is taken to be two levels above the tool: for /b/cli/tool it is /b, and the
    // copy goes to cli/tool under the new folder. The library must lie below that root too, or its
    // relative path would lead out of the folder.
    fs::path build = tool.parent_path().parent_path();
    fs::path toolCopy = copy / fs::relative(tool, build);
    fs::path implCopy = copy / fs::relative(impl, build);
    fs::create_directories(toolCopy.parent_path());
    fs::copy_file(tool, toolCopy);
    std::vector<std::string> argv = commandFor(toolCopy.string());
    argv.push_back("--version");
    // Only the tool has been copied so far, so loading must fail and the message must name the
    // library's place inside the copy. A success would mean that it had found the build's library.
    RunResult alone = runProgram(argv);
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_EQ(alone.err.rfind("touchscreenctl: cannot load the HAL: " + implCopy.string(), 0), 0u)
            << alone.err;
    fs::create_directories(implCopy.parent_path());
    fs::copy_file(impl, implCopy);
    RunResult whole = runProgram(argv);
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    // The newlines on both sides pin the whole line, so a longer path that merely contains this
    // one does not pass.
    EXPECT_NE(whole.out.find("\nlibrary " + implCopy.string() + "\n"), std::string::npos)
            << whole.out;
    removeTree(dir);
}

}  // namespace
