#include "ServedPanelTest.h"

#include <gtest/gtest.h>
#include <stdlib.h>

using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;

void ServedPanelTest::TearDown() {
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

std::vector<std::string> ServedPanelTest::clientEnv() const {
    return service_ != nullptr ? service_->clientEnv() : std::vector<std::string>{};
}
