// The host's stand-in for hwbinder as the platform's behaves where a client
// can tell: every client served at once, and a client that goes away before
// its answer costs the service nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ServedPanelTest.h"

namespace {

using ::android::sp;
using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;

constexpr auto kAnswerWithin = std::chrono::seconds(5);

class HostTransportTest : public ServedPanelTest {};

// hal_ keeps its connection open while a second proxy calls.
TEST_F(HostTransportTest, TwoProxiesHeldAtOnceAreBothServed) {
    ASSERT_NO_FATAL_FAILURE(startService());
    ASSERT_TRUE(hal_->ping().isOk());
    sp<ITouchscreen> second = ITouchscreen::tryGetService("default");
    ASSERT_NE(second, nullptr);
    auto answer = std::async(std::launch::async, [second] {
        return static_cast<int32_t>(second->getBigPalm().withDefault(-100));
    });
    if (answer.wait_for(kAnswerWithin) != std::future_status::ready) {
        ADD_FAILURE() << "the second proxy's call got no answer while the first is held";
        service_.reset();  // ends the call, so that the test can end
    }
    EXPECT_EQ(answer.get(), 0);
    EXPECT_TRUE(hal_->ping().isOk());
}

// A client (the tool) killed while its call waits on a stopped service: the
// service answers into a closed connection when it runs again, and serves on.
TEST_F(HostTransportTest, AClientGoneBeforeItsAnswerLeavesTheServiceServing) {
    ASSERT_NO_FATAL_FAILURE(startService());
    const pid_t service = service_->process()->pid();
    ASSERT_EQ(kill(service, SIGSTOP), 0);
    std::vector<std::string> command = commandFor(TOUCHSCREENCTL_PATH);
    command.insert(command.end(), {"-q", "--root", dir_, "--service", "get", "big-palm"});
    pid_t client = startProgram(command, clientEnv());
    ASSERT_GT(client, 0);
    // Long enough for the tool to find the service and send its call.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(client, SIGKILL);
    int status = 0;
    EXPECT_TRUE(waitUntil(client, std::chrono::steady_clock::now() + kAnswerWithin, &status));
    ASSERT_EQ(kill(service, SIGCONT), 0);
    EXPECT_TRUE(hal_->ping().isOk()) << "the service died: " << service_->process()->err();
    EXPECT_EQ(static_cast<int32_t>(hal_->getBigPalm()), 0);
    EXPECT_FALSE(service_->process()->waitForExit(std::chrono::milliseconds(200)).has_value());
}

}  // namespace
