// debug() as `lshal debug` calls it: through the service's process, with a
// descriptor of the caller's passed along, against the simulated panel.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ServedPanelTest.h"

namespace {

using ::android::sp;
using ::android::hardware::hidl_handle;
using ::android::hardware::hidl_string;
using ::android::hardware::hidl_vec;
using ::testing::HasSubstr;
using ::testing::Not;
using ::touchpanel::FaultPoint;
using ::touchpanel::kNodeCount;
using ::touchpanel::Node;
using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;

// The system user a device's init runs the service as.
constexpr uid_t kSystemUser = 1000;
const char kZone[] = "0,0,1080,2400";

// Adds a grid zone to the served panel. Tests build the text they expect with header() and line()
// and compare it with what dump() read back from the service.
class ServiceDebugTest : public ServedPanelTest {
  protected:
    void SetUp() override {
        ServedPanelTest::SetUp();
        // A skip or an ASSERT in the base SetUp() returns only from that function, so it has to be
        // checked here before panel_ is used.
        if (IsSkipped() || HasFatalFailure()) return;
        std::ofstream(panel_->path(Node::kGridZone)) << kZone;
    }

    // What debug(options) writes to a pipe of this process.
    std::string dump(const std::vector<std::string>& options = {}) {
        // Nothing reads the pipe until debug() has returned, so a dump has to fit in the pipe's
        // buffer.
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        native_handle_t* handle = native_handle_create(1, 0);
        handle->data[0] = fds[1];
        hidl_vec<hidl_string> args(options.begin(), options.end());
        EXPECT_TRUE(hal_->debug(hidl_handle(handle), args).isOk());
        // Closes this process's write end, without which the read loop below would never see the
        // end of the file; the loop also needs the service to have closed its copy.
        // native_handle_delete() then frees only the struct.
        native_handle_close(handle);
        native_handle_delete(handle);
        std::string text;
        char buf[4096];
        for (ssize_t got; (got = read(fds[0], buf, sizeof(buf))) > 0;) text.append(buf, got);
        close(fds[0]);
        return text;
    }

    // The newline is part of the match, so HasSubstr() also shows that nothing follows the code on
    // that line.
    std::string line(const std::string& feature, const std::string& rest) {
        return feature + ": " + rest + "\n";
    }

    // Holds for a service started from dir_, the default of startService(); one started from
    // another folder would need another path here.
    std::string header() {
        return "vendor.orvane.hardware.touchscreen@1.0::ITouchscreen: node paths from " + dir_ +
               "\n";
    }
};

TEST_F(ServiceDebugTest, ShowsEachNodesTextAndTheGettersAnswer) {
    ASSERT_NO_FATAL_FAILURE(startService());
    std::vector<std::string> before;
    // Kept from before the faults are set and compared once they are cleared, to show that a dump
    // leaves the nodes' texts as they were.
    for (size_t i = 0; i < kNodeCount; ++i) before.push_back(panel_->text(static_cast<Node>(i)));
    // A write to any node would fail and be logged.
    for (size_t i = 0; i < kNodeCount; ++i) {
        panel_->setFault(static_cast<Node>(i), FaultPoint::kOpenWrite, EROFS);
    }
    // Compared as a whole, so the order of the nodes and the absence of further lines count too.
    // The grid zone's line ends in the zone, where the others have a code.
    EXPECT_EQ(dump(),
              header() +
                      line("double-gesture", "proc/gesture_control reads \"disable\\n\"; code 0") +
                      line("big-palm", "proc/game_mode reads \"0\\n\"; code 0") +
                      line("edge-inhibition", "proc/panel_direction reads \"0\\n\"; code 0") +
                      line("pen", "proc/support_pen reads \"0,0\"; code 0") +
                      line("edge-grid-zone", std::string("proc/edge_grid_zone reads \"") + kZone +
                                                     "\"; zone \"" + kZone + "\""));
    EXPECT_THAT(service_->process()->err(), Not(HasSubstr("failed to open")));
    panel_->clearFaults();
    for (size_t i = 0; i < kNodeCount; ++i) {
        EXPECT_EQ(panel_->text(static_cast<Node>(i)), before[i]);
    }
}

// One open per node and no log line per dump, and a line's code is the one
// its own text maps to, whatever a writer does between the reads.
TEST_F(ServiceDebugTest, ReadsEachNodeOnceWithoutALogLine) {
    ASSERT_NO_FATAL_FAILURE(startService());
    std::vector<int> before;
    // Opens and log are noted after the start, so that only what the dump itself adds is measured.
    for (size_t i = 0; i < kNodeCount; ++i) before.push_back(panel_->opens(static_cast<Node>(i)));
    const std::string logBefore = service_->process()->err();
    ASSERT_THAT(dump(), HasSubstr("big-palm: "));
    for (size_t i = 0; i < kNodeCount; ++i) {
        EXPECT_EQ(panel_->opens(static_cast<Node>(i)), before[i] + 1) << i;
    }
    EXPECT_EQ(service_->process()->err(), logBefore);

    std::atomic<bool> stop{false};
    int twos = 0;
    std::thread writer([&] {
        // The value i % 2 * 2 runs 0, 2, 0, 2, so the node flips between two texts whose codes
        // differ.
        for (int i = 0; !stop; ++i)
            std::ofstream(panel_->path(Node::kBigPalm)) << (i % 2 * 2) << "\n";
    });
    // A text from one read with a code from another, such as "0\n" with code 2, matches neither
    // line. The checks are EXPECTs because an early return would destroy the running thread
    // unjoined, which ends the whole process.
    for (int i = 0; i < 200; ++i) {
        std::string text = dump();
        EXPECT_THAT(text,
                    testing::AnyOf(
                            HasSubstr(line("big-palm", "proc/game_mode reads \"0\\n\"; code 0")),
                            HasSubstr(line("big-palm", "proc/game_mode reads \"2\\n\"; code 2"))))
                << text;
        twos += text.find("reads \"2\\n\"") != std::string::npos ? 1 : 0;
    }
    stop = true;
    writer.join();
    // If no dump saw a 2, the loop has not shown that text and code agree while the node changes.
    EXPECT_GT(twos, 0) << "the writer never got in";
    std::ofstream(panel_->path(Node::kBigPalm)) << "0\n";
}

TEST_F(ServiceDebugTest, NamesTheErrnoOfAMissingNode) {
    ASSERT_NO_FATAL_FAILURE(startService());
    panel_->setFault(Node::kBigPalm, FaultPoint::kAbsent);
    // The control byte is printed escaped, as \x01, and the text still maps to code 1, so the
    // match does not need exactly "enabled\n".
    panel_->setFault({Node::kGesture, FaultPoint::kText, 0, "enabled\x01\n"});
    panel_->setFault(Node::kGridZone, FaultPoint::kRead, EIO);
    std::string text = dump();
    EXPECT_THAT(text,
                HasSubstr(line("big-palm", "proc/game_mode cannot be read: ENOENT; code -2")));
    EXPECT_THAT(text, HasSubstr(line("double-gesture",
                                     "proc/gesture_control reads \"enabled\\x01\\n\"; code 1")));
    // This getter answers with text, so its failure shows as the message it returns and not as
    // code -2.
    EXPECT_THAT(text, HasSubstr(line("edge-grid-zone",
                                     "proc/edge_grid_zone cannot be read: EIO; zone \"fail to "
                                     "getEdgeGridZone\"")));
}

// The node left root's (the .rc's chown line missing), with the service run
// as system, as init runs it.
TEST_F(ServiceDebugTest, NamesTheErrnoOfARootOnlyNode) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run the service as another user";
    std::string node = panel_->path(Node::kPen);
    // Mode 0600 under owner 0 shuts out uid 1000. A service run as root would read the node
    // regardless, which is why this one starts as kSystemUser.
    ASSERT_EQ(chown(node.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(node.c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(startService(kSystemUser));
    std::string text = dump();
    EXPECT_THAT(text, HasSubstr(line("pen", "proc/support_pen cannot be read: EACCES; code -2")));
    // Another node in the same folder still reads, so the EACCES comes from the pen node's own
    // owner and mode.
    EXPECT_THAT(text, HasSubstr(line("big-palm", "proc/game_mode reads \"0\\n\"; code 0")));
}

TEST_F(ServiceDebugTest, OptionsAskForHelpOrAreNamedAsUnknown) {
    ASSERT_NO_FATAL_FAILURE(startService());
    // Help takes the place of the dump: no node's line may appear with it.
    for (const char* help : {"-h", "--help"}) {
        std::string text = dump({help});
        EXPECT_THAT(text, HasSubstr("-h, --help  this text\n")) << help;
        EXPECT_THAT(text, Not(HasSubstr("big-palm:"))) << help;
    }
    std::string text = dump({"--frobnicate"});
    // An unknown option is reported first, and the usual dump still follows.
    EXPECT_THAT(text, testing::StartsWith("unknown option \"--frobnicate\"; options: -h, --help\n" +
                                          header()));
    EXPECT_THAT(text, HasSubstr("big-palm: "));
}

// A caller that reads nothing, or has gone: the call returns and the service
// serves on.
TEST_F(ServiceDebugTest, AnUnwritableDescriptorLeavesTheServiceServing) {
    ASSERT_NO_FATAL_FAILURE(startService());
    UnreadPipes pipes;
    ASSERT_NO_FATAL_FAILURE(makeUnreadPipes(&pipes));
    // A write to the full pipe gets EAGAIN. One to the pipe without a reader gets EPIPE, along
    // with a SIGPIPE that by default ends the writing process.
    for (int fd : {pipes.full, pipes.gone}) {
        native_handle_t* handle = native_handle_create(1, 0);
        handle->data[0] = fd;
        EXPECT_TRUE(hal_->debug(hidl_handle(handle), {}).isOk());
        // Frees the struct only: the descriptors belong to |pipes|, whose destructor closes them.
        native_handle_delete(handle);
    }
    // That debug() returned does not show that the service can take another call, so a ping and a
    // getter follow.
    EXPECT_TRUE(hal_->ping().isOk());
    EXPECT_EQ(static_cast<int32_t>(hal_->getBigPalm()), 0);
    EXPECT_EQ(kill(service_->process()->pid(), 0), 0) << "the service died";
}

}  // namespace
