// debug() in the library's own process: what it writes for each node, and
// the descriptors it must survive.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utils/StrongPointer.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "NodeDir.h"
#include "Touchscreen.h"

using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;
using ::android::sp;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

class DebugTest : public NodeDirTest {
  protected:
    void SetUp() override {
        NodeDirTest::SetUp();
        writeNode("gesture_control", "enable\n");
        writeNode("game_mode", "2\n");
        writeNode("panel_direction", "3\n");
        writeNode("support_pen", "1,1");
        writeNode("edge_grid_zone", "0,0,1080,2400");
    }

    // debug() with a handle of |fd| (or none).
    void debugTo(int fd, const std::vector<std::string>& options = {}) {
        native_handle_t* handle = fd >= 0 ? native_handle_create(1, 0) : nullptr;
        if (handle != nullptr) handle->data[0] = fd;
        hidl_vec<hidl_string> args(options.begin(), options.end());
        EXPECT_TRUE(hal_->debug(hidl_handle(handle), args).isOk());
        native_handle_delete(handle);
    }

    // What debug() writes, collected after it returns. Nothing reads the pipe meanwhile, so the
    // output has to fit in the pipe's buffer.
    std::string dump(const std::vector<std::string>& options = {}) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        debugTo(fds[1], options);
        // The write end must go before the loop below: while it is open, read() blocks on the
        // empty pipe instead of returning 0.
        close(fds[1]);
        std::string text;
        char buf[4096];
        for (ssize_t got; (got = read(fds[0], buf, sizeof(buf))) > 0;) text.append(buf, got);
        close(fds[0]);
        return text;
    }

    // Its line for one feature, which names the node by its path variable.
    std::string lineOf(const std::string& text, const std::string& feature) {
        // The leading newline ties the name to the start of a line, so the first line of the text
        // is never matched. A feature without a line gives an empty string.
        const std::string start = "\n" + feature + ": ";
        size_t at = text.find(start);
        if (at == std::string::npos) return "";
        at += start.size();
        return text.substr(at, text.find('\n', at) - at);
    }

    sp<Touchscreen> hal_ = new Touchscreen();
};

TEST_F(DebugTest, ShowsTheTextAsReadAndTheGettersAnswer) {
    std::string text = dump();
    // The quoted part is the raw text with its newline escaped, the code is what the getter makes
    // of it: "1,1" stays whole in the quotes but gives pen code 1.
    EXPECT_EQ(lineOf(text, "big-palm"), node("game_mode") + " reads \"2\\n\"; code 2");
    EXPECT_EQ(lineOf(text, "edge-inhibition"), node("panel_direction") + " reads \"3\\n\"; code 3");
    EXPECT_EQ(lineOf(text, "pen"), node("support_pen") + " reads \"1,1\"; code 1");
    EXPECT_EQ(lineOf(text, "edge-grid-zone"),
              node("edge_grid_zone") + " reads \"0,0,1080,2400\"; zone \"0,0,1080,2400\"");
    // Nothing is written: each node holds what it held.
    EXPECT_EQ(readNode("game_mode"), "2\n");
    EXPECT_EQ(readNode("support_pen"), "1,1");
}

// The node's text as the getter reads it: escaped, and cut where it stops.
TEST_F(DebugTest, EscapesAndCutsTheTextAtTheGettersLimit) {
    // Ten bytes (enable, tab, quote, backslash, 0x7f) and 30 x: the 20-byte limit leaves ten x.
    // The limit counts raw bytes, so the longer escapes in the output do not use it up.
    writeNode("gesture_control", std::string("enable\t\"\\\x7f") + std::string(30, 'x'));
    writeNode("edge_grid_zone", std::string(100, 'z'));
    writeNode("game_mode", "9\n");
    unlink(node("panel_direction").c_str());
    std::string text = dump();
    EXPECT_EQ(lineOf(text, "double-gesture"), node("gesture_control") +
                                                      " reads \"enable\\x09\\\"\\\\\\x7f" +
                                                      std::string(10, 'x') + "\"; code 1");
    std::string zone = "\"" + std::string(64, 'z') + "\"";
    EXPECT_EQ(lineOf(text, "edge-grid-zone"),
              node("edge_grid_zone") + " reads " + zone + "; zone " + zone);
    // 9 is readable but no state, hence -1; the unlinked node cannot be opened, hence -2.
    EXPECT_EQ(lineOf(text, "big-palm"), node("game_mode") + " reads \"9\\n\"; code -1");
    EXPECT_EQ(lineOf(text, "edge-inhibition"),
              node("panel_direction") + " cannot be read: ENOENT; code -2");
}

TEST_F(DebugTest, HelpReplacesTheStateAndAnUnknownOptionIsNamed) {
    EXPECT_THAT(dump({"--help"}),
                ::testing::StartsWith("vendor.orvane.hardware.touchscreen@1.0::ITouchscreen "
                                      "debug [OPTION]\n"));
    EXPECT_EQ(lineOf(dump({"-h"}), "big-palm"), "");
    std::string text = dump({"-x", "--all"});
    EXPECT_THAT(text, ::testing::StartsWith("unknown option \"-x\"; options: -h, --help\n"
                                            "unknown option \"--all\"; options: -h, --help\n"));
    EXPECT_NE(lineOf(text, "big-palm"), "");
}

// The call returns, the process lives, and the failure is logged; no
// SIGPIPE is left pending, even at its default action.
TEST_F(DebugTest, ReturnsOnADescriptorItCannotWrite) {
    // At the default action a delivered SIGPIPE would kill the test process, so a handler or
    // SIG_IGN set earlier must not hide one. The old action goes back at the end.
    struct sigaction old = {};
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &fallback, &old);

    logcapture::clear();
    // A null handle and a handle with no descriptors end in the same error, hence two equal lines.
    debugTo(-1);
    native_handle_t* empty = native_handle_create(0, 0);
    EXPECT_TRUE(hal_->debug(hidl_handle(empty), {}).isOk());
    native_handle_delete(empty);
    EXPECT_EQ(logcapture::take(),
              std::vector<LogLine>(2, error("debug: no descriptor to write to\n")));

    int closed[2];
    ASSERT_EQ(pipe(closed), 0);
    close(closed[0]);
    close(closed[1]);
    debugTo(closed[1]);
    EXPECT_THAT(logcapture::take(), Contains(error("debug: cannot write to fd " +
                                                   std::to_string(closed[1]) + ": EBADF\n")));

    int gone[2];
    ASSERT_EQ(pipe(gone), 0);
    close(gone[0]);
    debugTo(gone[1]);
    EXPECT_THAT(logcapture::take(), Contains(error("debug: cannot write to fd " +
                                                   std::to_string(gone[1]) + ": EPIPE\n")));
    // A SIGPIPE that was only blocked would still be pending here and could strike once unblocked.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));

    // A blocking pipe that nobody reads, filled: the call gives up.
    int full[2];
    ASSERT_EQ(pipe(full), 0);
    // Nonblocking while it is filled, so that the loop ends with EAGAIN; then blocking again, so
    // that debug() meets a write that would wait forever. The read end stays open, or the error
    // would be EPIPE.
    fcntl(full[1], F_SETFL, O_NONBLOCK);
    while (write(full[1], "xxxxxxxxxxxxxxxx", 16) > 0) {
    }
    fcntl(full[1], F_SETFL, 0);
    debugTo(full[1]);
    EXPECT_THAT(logcapture::take(), Contains(error("debug: cannot write to fd " +
                                                   std::to_string(full[1]) + ": ETIMEDOUT\n")));
    for (int fd : {gone[1], full[0], full[1]}) close(fd);
    sigaction(SIGPIPE, &old, nullptr);
}

// A socket whose sending side is shut passes poll() as writable, so the
// dump's write itself raises SIGPIPE: held off the thread, and taken back,
// whether the caller had SIGPIPE at its default action or blocked.
TEST_F(DebugTest, ASigpipeThatTheWriteRaisesNeverReachesTheProcess) {
    auto dumpToShutSocket = [this] {
        int sockets[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) _exit(3);
        shutdown(sockets[0], SHUT_WR);
        debugTo(sockets[0]);
        sigset_t pending;
        sigpending(&pending);
        _exit(sigismember(&pending, SIGPIPE) ? 4 : 0);
    };
    EXPECT_EXIT(
            {
                signal(SIGPIPE, SIG_DFL);
                dumpToShutSocket();
            },
            ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
            {
                sigset_t pipe;
                sigemptyset(&pipe);
                sigaddset(&pipe, SIGPIPE);
                pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
                dumpToShutSocket();
            },
            ::testing::ExitedWithCode(0), "");
}

// A connected loopback TCP pair: the sender's end non-blocking with a small
// send buffer, which takes part of a write where a pipe takes all or none.
bool smallBufferedConnection(int* sender, int* receiver) {
    int small = 1024;
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Before listening, so that the window the receiver offers stays small
    // and what it has not read stays in the sender's buffer.
    setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return false;
    }
    *sender = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    setsockopt(*sender, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    if (connect(*sender, reinterpret_cast<sockaddr*>(&address), length) != 0) return false;
    int noDelay = 1;
    setsockopt(*sender, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
    *receiver = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    return *receiver >= 0 && fcntl(*sender, F_SETFL, O_NONBLOCK) == 0;
}

// The rest of a partial write follows, and the reader gets the dump whole.
TEST_F(DebugTest, APartialWriteIsFollowedByTheRest) {
    const std::string option = "--an-option-it-does-not-know";
    std::vector<std::string> options(1000, option);
    // More than a pipe holds: what the dump writes, made up beside it.
    std::string whole;
    for (size_t i = 0; i < options.size(); ++i) {
        whole += "unknown option \"" + option + "\"; options: -h, --help\n";
    }
    whole += dump();
    int sender = -1;
    int receiver = -1;
    ASSERT_TRUE(smallBufferedConnection(&sender, &receiver));
    std::string got;
    std::thread reader([&] {
        char buf[512];
        for (ssize_t n; (n = read(receiver, buf, sizeof(buf))) > 0;) {
            got.append(buf, static_cast<size_t>(n));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    debugTo(sender, options);
    close(sender);
    reader.join();
    close(receiver);
    EXPECT_EQ(got.size(), whole.size());
    EXPECT_EQ(got, whole);
}

}  // namespace
