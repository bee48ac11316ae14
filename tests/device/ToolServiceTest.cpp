// touchscreenctl through the service, as a device engineer runs it beside
// the running service: --service reaches it over the host's hwbinder
// stand-in; doctor checks the nodes itself and adds the service's answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HostService.h"
#include "PanelFixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::touchpanel::Node;

constexpr uid_t kSystemUser = 1000;

class ToolServiceTest : public PanelTest {
  protected:
    void TearDown() override {
        service_.reset();
        PanelTest::TearDown();
    }

    void startService(std::optional<uid_t> user = std::nullopt) {
        service_ = std::make_unique<HostService>(dir_, user);
        std::string error;
        ASSERT_TRUE(service_->start(&error)) << error;
    }

    RunResult tool(const std::vector<std::string>& args) {
        std::vector<std::string> command = commandFor(TOUCHSCREENCTL_PATH);
        // The tool's own reads, as the service's, from the panel's folder.
        if (args.empty() || args[0] != "--simulate") {
            command.insert(command.end(), {"--root", dir_});
        }
        command.insert(command.end(), args.begin(), args.end());
        return runProgram(command, dir_,
                          service_ != nullptr ? service_->clientEnv() : std::vector<std::string>{});
    }

    std::unique_ptr<HostService> service_;
};

// The same dump both ways, and a setting through the service reaches the node.
TEST_F(ToolServiceTest, DebugPrintsTheSameDumpThroughTheLibraryAndTheService) {
    ASSERT_NO_FATAL_FAILURE(startService());
    RunResult library = tool({"debug"});
    RunResult served = tool({"--service", "debug"});
    EXPECT_EQ(library.exitCode, 0) << library.err;
    EXPECT_EQ(served.exitCode, 0) << served.err;
    EXPECT_THAT(served.out, HasSubstr("big-palm: proc/game_mode reads \"0\\n\"; code 0\n"));
    EXPECT_EQ(served.out, library.out);
    EXPECT_EQ(served.err, "") << "the dump comes from the service's process";

    RunResult help = tool({"--service", "default", "debug", "--help"});
    EXPECT_THAT(help.out, HasSubstr("-h, --help  this text"));

    RunResult set = tool({"--service", "set", "big-palm", "2"});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(panel_->text(Node::kBigPalm), "2\n");
    RunResult get = tool({"--service", "get", "big-palm"});
    EXPECT_EQ(get.out, "big-palm: state 2 (code 2)\n");
    EXPECT_EQ(tool({"--service", "set", "big-palm", "0"}).exitCode, 0);
}

TEST_F(ToolServiceTest, AMissingServiceIsOneLineThatSaysWhatToCheck) {
    ASSERT_NO_FATAL_FAILURE(startService());
    RunResult result = tool({"-q", "--service", "secondary", "status"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "touchscreenctl: no service answers for ITouchscreen/secondary: check `lshal | grep "
              "touchscreen`, the manifest fragment "
              "vendor.orvane.hardware.touchscreen@1.0-service.xml, and the service's line in "
              "`logcat -b all | grep touchscreen`\n");
    RunResult simulated = tool({"--simulate", "--service", "status"});
    EXPECT_EQ(simulated.exitCode, 2);
    EXPECT_THAT(simulated.err, HasSubstr("--service and --simulate exclude each other"));
}

// The classic fault: a node the tool, as root, reads, and the service, as
// system, cannot.
TEST_F(ToolServiceTest, DoctorShowsTheServiceBesideWhatTheToolReads) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run the service as another user";
    // Left root's, as when the .rc's chown line is missing.
    ASSERT_EQ(chown(panel_->path(Node::kBigPalm).c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(panel_->path(Node::kBigPalm).c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(startService(kSystemUser));
    RunResult result = tool({"-q", "--service", "doctor"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.out, HasSubstr("\nthrough the service ITouchscreen/default, beside what "
                                      "the tool reads:\n"));
    EXPECT_THAT(result.out,
                HasSubstr("  big-palm: tool state 0 (code 0), service unreadable (code -2)\n"
                          "    finding: the service cannot read proc/game_mode: "));
    EXPECT_THAT(result.out, HasSubstr("  pen: tool off (code 0), service off (code 0)\n"));

    // The .rc's two lines for it.
    ASSERT_EQ(chown(panel_->path(Node::kBigPalm).c_str(), kSystemUser, kSystemUser), 0);
    ASSERT_EQ(chmod(panel_->path(Node::kBigPalm).c_str(), 0660), 0);
    RunResult healthy = tool({"-q", "--service", "doctor"});
    EXPECT_EQ(healthy.exitCode, 0) << healthy.out << healthy.err;
    EXPECT_THAT(healthy.out, Not(HasSubstr("finding")));
}

}  // namespace
