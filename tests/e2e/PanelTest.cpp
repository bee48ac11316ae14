// The simulated panel itself: the driver's contract for input it takes or
// refuses, the fault syntax, the control channel, and the program's start
// and clean stop.
#include <FaultOption.h>
#include <PanelControl.h>
#include <PanelNodes.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "PanelFixture.h"
#include "TempDir.h"
#include "ToolProcess.h"

namespace {

using ::touchpanel::FaultPoint;
using ::touchpanel::Node;

// The nodes' names, in the feature table's order.
std::vector<std::string> tableNodes() {
    std::vector<std::string> nodes;
    // The cast relies on the nodes being numbered from 0 without gaps. The order matters to
    // FaultOptionTest, which joins these names into the syntax text it expects;
    // ListsItsNodesAndMakesNoOthers puts them in a set, where it does not.
    for (size_t i = 0; i < touchpanel::kNodeCount; ++i) {
        nodes.push_back(touchpanel::nodeName(static_cast<Node>(i)));
    }
    return nodes;
}

// One write and the text the node must hold after it. Because an empty readsBack stands for a
// refusal, a row cannot describe a write that is accepted and leaves the node empty.
struct Input {
    Node node;
    std::string data;
    std::string readsBack;  // empty: refused with EINVAL
};

// Calls acceptWrite directly, without a mount, so it runs where FUSE is not available.
TEST(PanelNodesTest, TakesTheDriversFormsAndRefusesTheRest) {
    const std::string bound(touchpanel::kGridZoneBound, 'z');
    // The nodes differ on the newline: the gesture node demands it, the palm node takes a number
    // with or without it, and the pen node refuses it. For the 12-byte limit, "00000000001\n" is
    // 11 digits and a newline, so it passes, while the same with a plus sign is 13 bytes and
    // fails. The last row gives its length, since a string made from the bare literal would end at
    // the NUL.
    const std::vector<Input> inputs = {
            {Node::kGesture, "1\n", "enable\n"},
            {Node::kGesture, "0\n", "disable\n"},
            {Node::kGesture, "1", ""},
            {Node::kGesture, "0", ""},
            {Node::kGesture, "2\n", ""},
            {Node::kGesture, "enable\n", ""},
            {Node::kBigPalm, "2\n", "2\n"},
            {Node::kBigPalm, "1", "1\n"},
            {Node::kBigPalm, "+0\n", "0\n"},
            {Node::kBigPalm, "3\n", ""},
            {Node::kBigPalm, "-1\n", ""},
            {Node::kBigPalm, "1\n\n", ""},
            {Node::kBigPalm, " 1\n", ""},
            {Node::kBigPalm, "\n", ""},
            {Node::kBigPalm, "99999999999999999999\n", ""},
            // At most the 12 bytes of "%d\n" for the most negative int, newline included.
            {Node::kBigPalm, "00000000001\n", "1\n"},
            {Node::kBigPalm, "000000000002", "2\n"},
            {Node::kBigPalm, "+00000000001\n", ""},
            {Node::kBigPalm, "0000000000002", ""},
            {Node::kEdgeInhibition, "3\n", "3\n"},
            {Node::kEdgeInhibition, "4\n", ""},
            {Node::kPen, "1,1", "1,1"},
            {Node::kPen, "1,0", "1,0"},
            {Node::kPen, "0,0", "0,0"},
            {Node::kPen, "0,1", ""},
            {Node::kPen, "1,1\n", ""},
            {Node::kPen, "1", ""},
            {Node::kGridZone, "a,b\n", "a,b\n"},
            {Node::kGridZone, bound, bound},
            {Node::kGridZone, bound + "z", ""},
            {Node::kGridZone, std::string("a\0b", 3), ""},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(std::string(touchpanel::nodeName(input.node)) + " <- " + input.data);
        // A starting text that no row writes, so that a refused write which still changed the text
        // would show.
        std::string text = "before";
        int result = touchpanel::acceptWrite(input.node, input.data, &text);
        EXPECT_EQ(result, input.readsBack.empty() ? EINVAL : 0);
        EXPECT_EQ(text, input.readsBack.empty() ? "before" : input.readsBack);
    }
}

TEST(FaultOptionTest, ParsesNodeStepAndErrno) {
    // In a row with ok false only given and ok are checked; the other fields just fill the row.
    struct Case {
        std::string given;
        bool ok;
        Node node;
        FaultPoint point;
        int err;
        std::string text;
    };
    // The value starts after the first "=", so "text=enabled=1:x\n" gives "enabled=1:x\n". An
    // absent fault takes no errno in the option, yet is parsed to ENOENT. EWOULDBLOCK and ENOTSUP
    // are second names on Linux for the numbers of EAGAIN and EOPNOTSUPP, hence the differing
    // expectations. Numbers run from 1 to 511 with no leading zeros: 0, 512 and 0005 are refused.
    const std::vector<Case> cases = {
            {"game_mode:write=EIO", true, Node::kBigPalm, FaultPoint::kWrite, EIO, ""},
            {"support_pen:open=EACCES", true, Node::kPen, FaultPoint::kOpen, EACCES, ""},
            {"edge_grid_zone:read=28", true, Node::kGridZone, FaultPoint::kRead, 28, ""},
            {"gesture_control:absent", true, Node::kGesture, FaultPoint::kAbsent, ENOENT, ""},
            {"game_mode:read-only", true, Node::kBigPalm, FaultPoint::kReadOnly, 0, ""},
            {"game_mode:write-only", true, Node::kBigPalm, FaultPoint::kWriteOnly, 0, ""},
            {"game_mode:inaccessible", true, Node::kBigPalm, FaultPoint::kInaccessible, 0, ""},
            {"game_mode:open-read=EPERM", true, Node::kBigPalm, FaultPoint::kOpenRead, EPERM, ""},
            {"game_mode:open-write=EACCES", true, Node::kBigPalm, FaultPoint::kOpenWrite, EACCES,
             ""},
            // Every name the C library has, not a list of common ones.
            {"game_mode:write=EREMOTEIO", true, Node::kBigPalm, FaultPoint::kWrite, EREMOTEIO, ""},
            {"game_mode:write=EINTR", true, Node::kBigPalm, FaultPoint::kWrite, EINTR, ""},
            {"game_mode:open=EISDIR", true, Node::kBigPalm, FaultPoint::kOpen, EISDIR, ""},
            {"game_mode:read=EHWPOISON", true, Node::kBigPalm, FaultPoint::kRead, EHWPOISON, ""},
            {"game_mode:read=EWOULDBLOCK", true, Node::kBigPalm, FaultPoint::kRead, EAGAIN, ""},
            {"game_mode:read=ENOTSUP", true, Node::kBigPalm, FaultPoint::kRead, EOPNOTSUPP, ""},
            {"game_mode:read=511", true, Node::kBigPalm, FaultPoint::kRead, 511, ""},
            // The text is taken as it is, separators and all.
            {"gesture_control:text=enabled=1:x\n", true, Node::kGesture, FaultPoint::kText, 0,
             "enabled=1:x\n"},
            {"gesture_control:text=en\nable", true, Node::kGesture, FaultPoint::kText, 0,
             "en\nable"},
            {"edge_grid_zone:text=", true, Node::kGridZone, FaultPoint::kText, 0, ""},
            {"game_mode:write=0", false, Node::kBigPalm, FaultPoint::kWrite, 0, ""},
            {"game_mode:write=512", false, Node::kBigPalm, FaultPoint::kWrite, 0, ""},
            {"game_mode:write=0005", false, Node::kBigPalm, FaultPoint::kWrite, 0, ""},
            {"game_mode:write=eio", false, Node::kBigPalm, FaultPoint::kWrite, 0, ""},
            {"game_mode:write=EIO ", false, Node::kBigPalm, FaultPoint::kWrite, 0, ""},
            {"game_mode:write=", false, Node::kBigPalm, FaultPoint::kWrite, 0, ""},
            {"game_mode:write", false, Node::kBigPalm, FaultPoint::kWrite, 0, ""},
            {"game_mode:text", false, Node::kBigPalm, FaultPoint::kText, 0, ""},
            {"game_mode:absent=EIO", false, Node::kBigPalm, FaultPoint::kAbsent, 0, ""},
            {"game_mode:read-only=1", false, Node::kBigPalm, FaultPoint::kReadOnly, 0, ""},
            {"game_mode:readonly", false, Node::kBigPalm, FaultPoint::kReadOnly, 0, ""},
            {"game_mode:close=EIO", false, Node::kBigPalm, FaultPoint::kWrite, 0, ""},
            {"game_mode", false, Node::kBigPalm, FaultPoint::kWrite, 0, ""},
            {"proc/game_mode:absent", false, Node::kBigPalm, FaultPoint::kWrite, 0, ""},
    };
    std::string nodes;
    // Each name brings its own ", ", the last one too, so the list runs straight on into "ERRNO a
    // name" in the expected text.
    for (const std::string& node : tableNodes()) nodes += node + ", ";
    EXPECT_EQ(touchpanel::faultSyntax(),
              "NODE:absent|read-only|write-only|inaccessible|stall|hang, "
              "NODE:open|open-read|open-write|read|write=ERRNO or NODE:text=TEXT, NODE one of " +
                      nodes + "ERRNO a name like EIO or a number 1-511");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        touchpanel::Fault fault{};
        std::string error;
        // A wrong verdict ends the test here, as the fields compared below mean something only
        // after a successful parse.
        ASSERT_EQ(touchpanel::parseFault(c.given, &fault, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_EQ(error, "bad fault '" + c.given + "': expected " + touchpanel::faultSyntax());
            continue;
        }
        EXPECT_EQ(fault.node, c.node);
        EXPECT_EQ(fault.point, c.point);
        EXPECT_EQ(fault.err, c.err);
        EXPECT_EQ(fault.text, c.text);
        // What the test fixture sends the panel program comes back the same.
        touchpanel::Fault again{};
        ASSERT_TRUE(touchpanel::parseFault(touchpanel::faultOption(fault), &again, &error));
        // Fields are compared, not option strings, because several spellings give one fault:
        // "read=EWOULDBLOCK" and "read=EAGAIN" parse alike, so the option written back need not be
        // the one given.
        EXPECT_EQ(again.node, fault.node);
        EXPECT_EQ(again.point, fault.point);
        EXPECT_EQ(again.err, fault.err);
        EXPECT_EQ(again.text, fault.text);
    }
}

TEST(PanelAvailabilityTest, NamesTheMissingDevice) {
    // A path that does not exist brings out the problem on any machine, with or without FUSE.
    // REQUIRE_FUSE calls the same function with no path.
    std::string problem = touchpanel::SimulatedPanel::fuseProblem("/nonexistent/fuse");
    EXPECT_NE(problem.find("FUSE is not available: cannot use /nonexistent/fuse"), std::string::npos)
            << problem;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own, as TEST_F names the
// suite after the class.
class MountedPanelTest : public PanelTest {};

// A set, because directory_iterator promises no order; it leaves out "." and ".." itself. If the
// directory cannot be read it throws, which GoogleTest reports as a failure of the running test.
std::set<std::string> listing(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.insert(entry.path().filename());
    }
    return names;
}

TEST_F(MountedPanelTest, ListsItsNodesAndMakesNoOthers) {
    const std::vector<std::string> nodes = tableNodes();
    EXPECT_EQ(listing(panel_->mountPoint()), std::set<std::string>(nodes.begin(), nodes.end()));
    // The fault is set while the panel is mounted, and the very next listing must lack the node.
    panel_->setFault(Node::kPen, FaultPoint::kAbsent);
    EXPECT_EQ(listing(panel_->mountPoint()).count("support_pen"), 0u);

    // The panel's set of nodes is fixed from outside: creating one and removing one both give
    // EPERM, even to the user who mounted it.
    int fd = open((panel_->mountPoint() + "/new_node").c_str(), O_CREAT | O_WRONLY, 0644);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(unlink(panel_->path(Node::kBigPalm).c_str()), -1);
    EXPECT_EQ(errno, EPERM);
}

// What a shell does by hand: a truncating open and a write, then a read with
// a large buffer, which gets the whole text at once and nothing after it.
TEST_F(MountedPanelTest, ServesShellStyleAccess) {
    // Mode "w" truncates on open, and stdio holds the two bytes back until fclose. A refusal by
    // the node would therefore show in the result of fclose, not of fputs.
    FILE* out = fopen(panel_->path(Node::kGesture).c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(fputs("1\n", out), 1);
    EXPECT_EQ(fclose(out), 0);

    int fd = open(panel_->path(Node::kGesture).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char buf[4096];
    EXPECT_EQ(read(fd, buf, sizeof(buf)), 7);
    EXPECT_EQ(std::string(buf, 7), "enable\n");
    EXPECT_EQ(read(fd, buf, sizeof(buf)), 0);
    close(fd);
    // The size stat reports must follow the current text: 7 bytes for "enable\n", although the
    // node started with the 8 of "disable\n".
    EXPECT_EQ(std::filesystem::file_size(panel_->path(Node::kGesture)), 7u);
}

// A read that starts past the beginning gets the rest of the text.
TEST_F(MountedPanelTest, ReadsTheRestFromAnOffset) {
    int fd = open(panel_->path(Node::kGesture).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char buf[64];
    // A new panel's gesture node holds "disable\n", 8 bytes. From offset 2 there are 6 left,
    // "sable\n", and offset 8 is the end, so that read gives 0.
    EXPECT_EQ(pread(fd, buf, sizeof(buf), 2), 6);
    EXPECT_EQ(std::string(buf, 6), "sable\n");
    EXPECT_EQ(pread(fd, buf, sizeof(buf), 8), 0);
    close(fd);
}

// As the driver's single_open: a reader that reads to the end, as cat
// does, gets one text the node held, however writers change it meanwhile;
// a seek to 0 takes the text again.
TEST_F(MountedPanelTest, EachOpenServesOneText) {
    const std::string node = panel_->path(Node::kGesture);
    std::atomic<bool> done{false};
    // Flips the node between its two texts as fast as it can, with a new open for each write. A
    // failed open is just tried again with the next value. The flag is atomic because the test's
    // thread sets it while this one reads it.
    std::thread writer([&] {
        for (int i = 0; !done; ++i) {
            int fd = open(node.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) continue;
            (void)write(fd, i % 2 == 0 ? "1\n" : "0\n", 2);
            close(fd);
        }
    });
    int torn = 0;
    int reads = 0;
    // One-byte reads spread a single text over many calls, which gives the writer time to change
    // the node in between: "enable\n" takes 8 of them, the last finding the end. If each read took
    // the current text, "ena" could be followed by the "able\n" of "disable\n". Reads of 4096
    // bytes get the text in one call.
    for (size_t chunk : {size_t(1), size_t(4096)}) {
        for (int i = 0; i < 400; ++i) {
            int fd = open(node.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            std::string text;
            std::string buf(chunk, '\0');
            // Stops at the end of the text or at an error. A read that fails midway leaves the
            // text short, so it is counted as torn below.
            for (ssize_t n; (n = read(fd, buf.data(), chunk)) > 0;) {
                text.append(buf.data(), static_cast<size_t>(n));
            }
            ++reads;
            if (text != "enable\n" && text != "disable\n") {
                ++torn;
                ADD_FAILURE() << "read " << testing::PrintToString(text) << " in " << chunk
                              << "-byte reads";
            }
            // Back at 0, the text is taken afresh: whole again.
            lseek(fd, 0, SEEK_SET);
            char again[16];
            ssize_t n = read(fd, again, sizeof(again));
            // A failed read gives -1, which as a size would be enormous; it becomes an empty
            // string instead and fails the check that follows.
            std::string fresh(again, n > 0 ? static_cast<size_t>(n) : 0);
            EXPECT_TRUE(fresh == "enable\n" || fresh == "disable\n") << fresh;
            close(fd);
            // Limits the failure messages. It leaves only the inner loop, and since torn is not
            // reset, the next chunk size then stops after a single pass.
            if (torn > 3) break;
        }
    }
    // Must come before the join, as the writer loops until it sees the flag.
    done = true;
    writer.join();
    std::cout << reads << " reads to the end while a writer ran: " << torn << " torn\n";
}

// 0 when the open succeeds, else its errno.
int openError(const std::string& path, int flags) {
    int fd = open(path.c_str(), flags);
    if (fd < 0) return errno;
    close(fd);
    return 0;
}

// 0 when truncate(2) succeeds, else its errno.
int truncateError(const std::string& path) {
    return truncate(path.c_str(), 0) == 0 ? 0 : errno;
}

// A fault as given on the command line, the permission bits stat must show under it, and the
// result of each way to reach the node.
struct AccessCase {
    std::string fault;
    mode_t mode;
    int readOnly;  // what each kind of open gives: 0 or the errno
    int writeOnly;
    int readWrite;
    int truncated;  // what truncate(2), which opens nothing, gives
};

// As whoever runs the test, root included: the panel, not the kernel, judges.
TEST_F(MountedPanelTest, ModeAndOpenFaultsStrikeTheOpensTheyName) {
    // The mode faults change the bits and refuse whatever needs a missing one, so O_RDWR fails
    // under read-only and write-only alike, and truncate fails where writing is not allowed. The
    // open faults leave the mode at 0660 and spare truncate. An open for both directions counts as
    // writing: open-read=EIO lets O_RDWR through, open-write=EROFS stops it.
    const std::vector<AccessCase> cases = {
            {"game_mode:read-only", 0444, 0, EACCES, EACCES, EACCES},
            {"game_mode:write-only", 0222, EACCES, 0, EACCES, 0},
            {"game_mode:inaccessible", 0000, EACCES, EACCES, EACCES, EACCES},
            {"game_mode:open-read=EIO", 0660, EIO, 0, 0, 0},
            {"game_mode:open-write=EROFS", 0660, 0, EROFS, EROFS, 0},
            {"game_mode:open=EBUSY", 0660, EBUSY, EBUSY, EBUSY, 0},
    };
    const std::string node = panel_->path(Node::kBigPalm);
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(c.fault);
        touchpanel::Fault fault{};
        std::string error;
        ASSERT_TRUE(touchpanel::parseFault(c.fault, &fault, &error)) << error;
        // Clearing first means that each row is judged with its own fault alone and not with one
        // from an earlier row.
        panel_->clearFaults();
        panel_->setFault(fault);
        struct stat st;
        ASSERT_EQ(stat(node.c_str(), &st), 0);
        // Compares the whole st_mode, so a wrong file type or a stray setuid bit fails as well.
        EXPECT_EQ(st.st_mode, S_IFREG | c.mode);
        EXPECT_EQ(openError(node, O_RDONLY), c.readOnly);
        EXPECT_EQ(openError(node, O_WRONLY), c.writeOnly);
        EXPECT_EQ(openError(node, O_RDWR), c.readWrite);
        EXPECT_EQ(truncateError(node), c.truncated);
    }
    panel_->clearFaults();
    EXPECT_EQ(openError(node, O_RDWR), 0);
}

TEST_F(MountedPanelTest, TextFaultReadsTheSameWhateverIsWritten) {
    panel_->setFault({Node::kBigPalm, FaultPoint::kText, 0, "two\n"});
    const std::string node = panel_->path(Node::kBigPalm);
    // The panel's own report, asked for over the control channel, must agree with what a reader of
    // the mount gets below.
    EXPECT_EQ(panel_->text(Node::kBigPalm), "two\n");
    int fd = open(node.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // The write is accepted in full although its effect stays hidden while the fault lasts.
    EXPECT_EQ(write(fd, "1\n", 2), 2);
    // Writes still meet the driver's checks.
    EXPECT_EQ(write(fd, "7\n", 2), -1);
    EXPECT_EQ(errno, EINVAL);
    char buf[64];
    // Reads at offset 0 whatever position the writes left the descriptor at.
    EXPECT_EQ(pread(fd, buf, sizeof(buf), 0), 4);
    EXPECT_EQ(std::string(buf, 4), "two\n");
    close(fd);
    // The write it took is what shows once the fault goes.
    panel_->clearFaults();
    // Shows "1\n" and not "7\n": the accepted write was kept behind the fault and the refused one
    // left no trace.
    EXPECT_EQ(panel_->text(Node::kBigPalm), "1\n");
}

// The fixture's panel already holds dir_/proc, so the second program must give up by itself and
// runProgram can simply wait for it.
TEST_F(MountedPanelTest, SecondPanelOnTheSameDirectoryIsRefused) {
    std::vector<std::string> argv = commandFor(PANEL_PATH);
    argv.push_back(dir_);
    RunResult second = runProgram(argv);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err, "touchscreen_panel: cannot mount the simulated panel at " + dir_ +
                                  "/proc: it is already a mount point; expected a directory with "
                                  "nothing mounted on it\n");
    // The second program must refuse without having opened this node of the first panel.
    EXPECT_EQ(panel_->opens(Node::kBigPalm), 0);
}

// The program, started as a developer or a test would, with its standard
// input and output on pipes here.
struct Started {
    // The caller reaps the process and closes whichever descriptors are not -1. A pid of -1 means
    // that it was not started, which is why the tests check it before anything else.
    pid_t pid;
    int in;   // its standard input, -1 when it starts with it closed
    int out;  // its standard output, likewise
};

// Tests fill this by position, as in {dir} or {"", true, true}, so the order of the fields is part
// of its use.
struct StartOptions {
    std::string cwd;  // where it starts; empty: here
    bool closedIn = false;
    bool closedOut = false;
    // Every signal blocked, as a parent may leave them across exec.
    bool signalsBlocked = false;
};

// Starts the program without waiting for it to be ready; callers read its ready line or, when its
// output is closed, look for a node.
Started startPanelProgram(const std::vector<std::string>& args, const StartOptions& options = {}) {
    std::vector<std::string> command = commandFor(PANEL_PATH);
    command.insert(command.end(), args.begin(), args.end());
    ChildCommand child(command);
    int in[2];
    int out[2];
    // Close-on-exec keeps the program from inheriting the pipes' original ends; the copies dup2
    // makes on descriptors 0 and 1 do not carry the flag. If the program held the write end of its
    // own input, it would not see that input end when the test closes its side.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return {-1, -1, -1};
    pid_t pid = forkProgram(child, [&] {
        if (options.closedIn) close(STDIN_FILENO);
        if (!options.closedIn) dup2(in[0], STDIN_FILENO);
        if (options.closedOut) close(STDOUT_FILENO);
        if (!options.closedOut) dup2(out[1], STDOUT_FILENO);
        // Leaves with _exit, so the child does not flush or clean up what it copied from the test
        // process. The status reaches the test through exitStatus.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        // The signal mask survives exec, so the program begins with it. SIGKILL cannot be blocked,
        // so exitStatusSoon can still end the program.
        if (options.signalsBlocked) {
            sigset_t all;
            sigfillset(&all);
            sigprocmask(SIG_BLOCK, &all, nullptr);
        }
    });
    // The child's ends must be closed here too. While this process kept out[1] open, readLine on
    // the other end would wait forever after the program had gone, and not see the end.
    close(in[0]);
    close(out[1]);
    if (options.closedIn) close(in[1]);
    if (options.closedOut) close(out[0]);
    return {pid, options.closedIn ? -1 : in[1], options.closedOut ? -1 : out[0]};
}

// Reads one byte at a time so that nothing after the newline is taken, which leaves the next
// answer in the pipe for the next call. An empty line and the end of the output both give "", and
// a last line without a newline is returned as it is.
std::string readLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

// Its exit status once it has ended, or -1.
int exitStatus(pid_t pid) {
    // Waits without limit, so it suits a program already told to stop or due to end by itself.
    // Death by a signal gives -1, just like a failed wait.
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Its exit status if it ends within 5 s, else -1 once it has been killed.
int exitStatusSoon(pid_t pid) {
    // After the kill the process is still waited for, so that no zombie remains. A program that a
    // signal ended in time gives -1 as well; only a normal exit gives a status.
    int status = 0;
    if (waitUntil(pid, std::chrono::steady_clock::now() + std::chrono::seconds(5), &status)) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// The caller removes the directory. It must first check that the name is not empty, because "" +
// "/proc" would be the machine's real /proc.
std::string freshDir() {
    return makeTempDir("touchscreen-panel");
}

TEST(PanelProgramTest, UnmountsCleanlyOnEveryStopSignal) {
    REQUIRE_FUSE();
    for (bool blocked : {false, true}) {
        // Each signal gets a new program and directory, six runs in all with the two mask
        // settings.
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(signal);
            SCOPED_TRACE(blocked ? "started with every signal blocked"
                                 : "started with none blocked");
            std::string dir = freshDir();
            ASSERT_FALSE(dir.empty());
            StartOptions options;
            options.signalsBlocked = blocked;
            Started panel = startPanelProgram({"--fault", "support_pen:absent", dir}, options);
            ASSERT_GT(panel.pid, 0);
            // The ready line is the signal to go on: before it, the mount and its nodes may not
            // exist yet.
            EXPECT_EQ(readLine(panel.out), "ready " + dir + "/proc");
            EXPECT_TRUE(mountedUnder(dir));
            EXPECT_TRUE(std::filesystem::exists(dir + "/proc/game_mode"));
            EXPECT_FALSE(std::filesystem::exists(dir + "/proc/support_pen"));
            // Without --control its input means nothing: it goes on serving.
            close(panel.in);
            EXPECT_TRUE(std::filesystem::exists(dir + "/proc/game_mode"));

            kill(panel.pid, signal);
            // In the blocked runs a program that kept the mask it was given would leave the signal
            // pending and go on serving; that shows here as -1 after 5 s.
            EXPECT_EQ(exitStatusSoon(panel.pid), 0);
            close(panel.out);
            EXPECT_FALSE(mountedUnder(dir));
            // The program created this directory in an empty one, so it must take it away again,
            // not just unmount it.
            EXPECT_FALSE(std::filesystem::exists(dir + "/proc"));
            std::filesystem::remove_all(dir);
        }
    }
}

TEST(PanelProgramTest, ControlChannelAnswersEachLineAndItsEndStopsThePanel) {
    REQUIRE_FUSE();
    std::string dir = freshDir();
    ASSERT_FALSE(dir.empty());
    Started panel = startPanelProgram({"--control", dir});
    ASSERT_GT(panel.pid, 0);
    ASSERT_EQ(readLine(panel.out), "ready " + dir + "/proc");
    // The order counts, as each command acts on the state the earlier ones left. The first text
    // request is not an open, so opens still answers 0; the refused fault lines leave the panel
    // able to answer; and after clear the palm node shows its own "0\n" again. These are C++
    // literals: "\\x0a" travels as the four characters \x0a, the escaped newline.
    const std::vector<std::pair<std::string, std::string>> exchanges = {
            {"text gesture_control", "ok disable\\x0a"},
            {"opens gesture_control", "ok 0"},
            {"fault game_mode:text=a\\\\b\\x0a", "ok"},
            {"text game_mode", "ok a\\\\b\\x0a"},
            {"fault game_mode:write=EBOGUS",
             "error bad fault 'game_mode:write=EBOGUS': expected " + touchpanel::faultSyntax()},
            {"fault game_mode:text=\\q", "error bad escape in 'game_mode:text=\\q'"},
            {"clear", "ok"},
            {"text game_mode", "ok 0\\x0a"},
            {"text proc/game_mode", "error unknown node 'proc/game_mode'"},
            {"clear now",
             "error unknown command 'clear now'; commands: fault FAULT, clear, "
             "text NODE, opens NODE, stop"},
            {"",
             "error unknown command ''; commands: fault FAULT, clear, text NODE, "
             "opens NODE, stop"},
    };
    for (const auto& [command, answer] : exchanges) {
        SCOPED_TRACE(command);
        std::string line = command + "\n";
        // One command, then one answer, in step. An answer of two lines, or none, would put each
        // later comparison off by one or leave the test waiting.
        ASSERT_EQ(write(panel.in, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        EXPECT_EQ(readLine(panel.out), answer);
    }
    // Whoever drove it is gone.
    close(panel.in);
    EXPECT_EQ(exitStatus(panel.pid), 0);
    close(panel.out);
    EXPECT_FALSE(mountedUnder(dir));
    EXPECT_FALSE(std::filesystem::exists(dir + "/proc"));
    std::filesystem::remove_all(dir);
}

TEST(PanelProgramTest, ControlledPanelThatCannotMountSaysWhyOnItsOutput) {
    REQUIRE_FUSE();
    // With --control the reason goes to standard output, in place of the ready line, where whoever
    // drives the program is already reading. The status is 1, as opposed to 2 for a bad command
    // line.
    Started panel = startPanelProgram({"--control", "/nonexistent/dir"});
    ASSERT_GT(panel.pid, 0);
    std::string line = readLine(panel.out);
    EXPECT_EQ(line.rfind("error ", 0), 0u) << line;
    EXPECT_NE(line.find("/nonexistent/dir/proc"), std::string::npos) << line;
    EXPECT_EQ(exitStatus(panel.pid), 1);
    close(panel.in);
    close(panel.out);
}

// What it would hide or mount on: a file, or a directory with something in it.
TEST(PanelProgramTest, RefusesAProcThatIsNotAnEmptyDirectory) {
    REQUIRE_FUSE();
    struct Case {
        const char* what;
        bool directory;
        std::string why;
    };
    const std::vector<Case> cases = {
            {"a regular file", false, "it is not a directory"},
            {"a directory with a file in it", true, "it is a directory that is not empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = freshDir();
        ASSERT_FALSE(dir.empty());
        const std::string proc = dir + "/proc";
        // In the first case "proc" is itself the file; in the second it is a directory that holds
        // one. Either way this is the file that must survive.
        const std::string file = c.directory ? proc + "/kept" : proc;
        // The mkdir runs only for the directory case, as the first operand is already true for the
        // other.
        ASSERT_TRUE(!c.directory || mkdir(proc.c_str(), 0755) == 0);
        FILE* made = fopen(file.c_str(), "w");
        ASSERT_NE(made, nullptr);
        fputs("kept\n", made);
        fclose(made);
        std::vector<std::string> argv = commandFor(PANEL_PATH);
        argv.push_back(dir);
        // Bounded: a panel that mounts anyway serves until it is killed.
        RunResult result = runTool(argv, {});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "touchscreen_panel: cannot mount the simulated panel at " + proc +
                                      ": " + c.why +
                                      "; expected a directory with nothing mounted on it\n");
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(mountedUnder(dir));
        // Besides refusing, the program must have left alone what it found.
        EXPECT_EQ(fileText(file), "kept\n");
        std::filesystem::remove_all(dir);
    }
}

TEST(PanelProgramTest, DoubleDashEndsItsOptions) {
    REQUIRE_FUSE();
    std::string dir = freshDir();
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(mkdir((dir + "/--help").c_str(), 0755), 0);
    // The program starts inside dir, so the relative name "--help" after the double dash reaches
    // the directory made above. Taken as an option it would print the help and no ready line.
    Started panel = startPanelProgram({"--control", "--", "--help"}, {dir});
    ASSERT_GT(panel.pid, 0);
    // The ready line repeats the path as it was given, relative here, while the mount itself is
    // looked up by its full path.
    EXPECT_EQ(readLine(panel.out), "ready --help/proc");
    EXPECT_TRUE(mountedUnder(dir + "/--help/proc"));
    close(panel.in);
    EXPECT_EQ(exitStatus(panel.pid), 0);
    close(panel.out);
    EXPECT_FALSE(mountedUnder(dir));
    std::filesystem::remove_all(dir);
}

// What descriptors 0 to 2 of |pid| and of its children are: "/dev/null",
// "pipe:[...]" and so on, one line for each.
std::string standardDescriptors(pid_t pid) {
    std::string kinds;
    std::vector<pid_t> pids = {pid};
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    for (pid_t child; children >> child;) pids.push_back(child);
    for (pid_t each : pids) {
        for (int fd = 0; fd <= 2; ++fd) {
            // With an error code, read_symlink does not throw: a descriptor that is not open
            // becomes a line such as "0 closed", which onlyNullAndPipes then turns down.
            std::error_code error;
            auto link = std::filesystem::read_symlink(
                    "/proc/" + std::to_string(each) + "/fd/" + std::to_string(fd), error);
            kinds += std::to_string(fd) + " " + (error ? "closed" : link.string()) + "\n";
        }
    }
    return kinds;
}

// Every line of |kinds| names /dev/null or a pipe, or, for descriptor 2,
// which the test leaves open, what this test's own is (a log file under a
// harness that keeps one).
bool onlyNullAndPipes(const std::string& kinds) {
    std::error_code error;
    // The leading "2 " makes this match lines for descriptor 2 alone, so descriptor 0 or 1 on the
    // same log file is still refused. If the link cannot be read, the exception for it does not
    // apply.
    std::string ownStderr = "2 " + std::filesystem::read_symlink("/proc/self/fd/2", error).string();
    std::istringstream lines(kinds);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" /dev/null") == std::string::npos &&
            line.find(" pipe:") == std::string::npos && (error || line != ownStderr)) {
            return false;
        }
    }
    return true;
}

// Started with standard descriptors closed, as "<&- >&-" in a shell does:
// what it opens itself must not take their place, or its ready line would
// go into the FUSE device or its control channel read from it.
TEST(PanelProgramTest, ServesWithItsStandardDescriptorsClosed) {
    REQUIRE_FUSE();
    {
        SCOPED_TRACE("stdin and stdout closed, stopped by SIGTERM");
        std::string dir = freshDir();
        ASSERT_FALSE(dir.empty());
        Started panel = startPanelProgram({dir}, {"", true, true});
        ASSERT_GT(panel.pid, 0);
        const std::string node = dir + "/proc/gesture_control";
        // With standard output closed there is no ready line to wait for, so the node's appearance
        // is polled for instead: 1000 tries 5 ms apart, about 5 s.
        for (int i = 0; i < 1000 && !std::filesystem::exists(node); ++i) usleep(5000);
        EXPECT_EQ(fileText(node), "disable\n");
        std::string kinds = standardDescriptors(panel.pid);
        EXPECT_TRUE(onlyNullAndPipes(kinds)) << kinds;
        kill(panel.pid, SIGTERM);
        EXPECT_EQ(exitStatus(panel.pid), 0);
        EXPECT_FALSE(mountedUnder(dir));
        EXPECT_FALSE(std::filesystem::exists(dir + "/proc"));
        std::filesystem::remove_all(dir);
    }
    {
        SCOPED_TRACE("--control with stdin closed: an input that has ended");
        std::string dir = freshDir();
        ASSERT_FALSE(dir.empty());
        // A closed input counts as one that has already ended. The program still mounts and says
        // that it is ready, then stops with no signal sent.
        Started panel = startPanelProgram({"--control", dir}, {"", true, false});
        ASSERT_GT(panel.pid, 0);
        EXPECT_EQ(readLine(panel.out), "ready " + dir + "/proc");
        EXPECT_EQ(exitStatus(panel.pid), 0);
        // Empty because the output has ended: nothing may follow the ready line.
        EXPECT_EQ(readLine(panel.out), "");
        close(panel.out);
        EXPECT_FALSE(mountedUnder(dir));
        EXPECT_FALSE(std::filesystem::exists(dir + "/proc"));
        std::filesystem::remove_all(dir);
    }
}

TEST(PanelControlTest, EscapedLinesHoldNoNewlineAndComeBackTheSame) {
    // Bytes below 0x20, 0x7f and the backslash are escaped, while 0x80 and above pass unchanged.
    // In the second row the "b" after \x0a is itself a hex digit, so the reader must take exactly
    // two. The last row makes sure that a text which looks like an escape comes back as written
    // and not as "A".
    const std::vector<std::pair<std::string, std::string>> cases = {
            {"plain, text = 1", "plain, text = 1"},
            {"a\nb", "a\\x0ab"},
            {"back\\slash", "back\\\\slash"},
            {std::string("\0\x1f\x7f\x80\xff", 5), "\\x00\\x1f\\x7f\x80\xff"},
            {"\\x41", "\\\\x41"},
    };
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(touchpanel::escapeLine(text), line);
        std::string back;
        ASSERT_TRUE(touchpanel::unescapeLine(line, &back));
        EXPECT_EQ(back, text);
    }
    // In turn: a backslash with nothing after it, alone and at the end of a text, one hex digit
    // short, a digit that is not hex, and a letter that names no escape.
    for (const char* bad : {"\\", "a\\", "\\x4", "\\xg0", "\\n"}) {
        std::string back;
        EXPECT_FALSE(touchpanel::unescapeLine(bad, &back)) << bad;
    }
}

TEST(PanelProgramTest, BadCommandLineExitsTwoWithoutMounting) {
    // In turn: no directory, an unknown errno name, an option without its value, an unknown
    // option, and one directory too many. The errors must come up before any mounting, so the test
    // needs no FUSE.
    const std::vector<std::vector<std::string>> cases = {
            {},
            {"--fault", "game_mode:write=EWHAT", "/tmp"},
            {"--fault"},
            {"--bogus", "/tmp"},
            {"/tmp", "/var"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = commandFor(PANEL_PATH);
        argv.insert(argv.end(), args.begin(), args.end());
        RunResult result = runProgram(argv);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_EQ(lineCount(result.err), 1u) << result.err;
        EXPECT_EQ(result.err.rfind("touchscreen_panel: ", 0), 0u) << result.err;
    }
}

// Its help and touchscreenctl's list the faults from the same table.
TEST(PanelProgramTest, HelpListsEveryFault) {
    std::vector<std::string> argv = commandFor(PANEL_PATH);
    argv.push_back("--help");
    RunResult help = runProgram(argv);
    EXPECT_EQ(help.exitCode, 0);
    // "  --fault FAULT  " takes 17 columns, and the list of faults stands two further in.
    const std::string indent(19, ' ');
    // The text has to run without a gap from the heading through the list into the next option, so
    // an extra or missing line fails.
    EXPECT_NE(help.out.find("  --fault FAULT  inject a fault (repeatable), one of:\n" +
                            touchpanel::faultHelp(indent) + "  --control "),
              std::string::npos)
            << help.out;
    // The check above takes its expectation from faultHelp and would pass whatever that says; this
    // one spells out a row of its own.
    EXPECT_NE(help.out.find(indent + "NODE:open-write=ERRNO opens that include writing fail\n"),
              std::string::npos)
            << help.out;
}

}  // namespace
