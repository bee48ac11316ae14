/*
 * Runs the service as a child process over the panel's folder and gets a remote proxy to it;
 * makeUnreadPipes() builds the descriptors that a writer has to fail on.
 */
#include "ServedPanelTest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;

void ServedPanelTest::TearDown() {
    // The proxy is dropped before the process it talks to, and both go before the base class's
    // teardown.
    hal_ = nullptr;
    unsetenv("HIDL_HWSERVICE_DIR");
    unsetenv("HIDL_VINTF_MANIFEST");
    service_.reset();
    PanelTest::TearDown();
}

void ServedPanelTest::startService(std::optional<uid_t> user, const std::string& dir) {
    service_ = std::make_unique<HostService>(dir.empty() ? dir_ : dir, user);
    std::string error;
    ASSERT_TRUE(service_->start(&error)) << error;
    service_->useFromThisProcess();
    hal_ = ITouchscreen::tryGetService("default");
    ASSERT_NE(hal_, nullptr);
    ASSERT_TRUE(hal_->isRemote());
}

ServedPanelTest::UnreadPipes::~UnreadPipes() {
    for (int fd : {full, fullReader, gone}) {
        if (fd >= 0) close(fd);
    }
}

void ServedPanelTest::makeUnreadPipes(UnreadPipes* pipes) {
    int full[2];
    ASSERT_EQ(pipe2(full, O_NONBLOCK), 0);
    pipes->fullReader = full[0];
    pipes->full = full[1];
    // Ends when the pipe has no room for 16 more bytes: O_NONBLOCK makes that write return -1,
    // where a blocking one would hang.
    while (write(pipes->full, "xxxxxxxxxxxxxxxx", 16) > 0) {
    }
    int gone[2];
    ASSERT_EQ(pipe(gone), 0);
    close(gone[0]);
    pipes->gone = gone[1];
}

std::vector<std::string> ServedPanelTest::clientEnv() const {
    return service_ != nullptr ? service_->clientEnv() : std::vector<std::string>{};
}
