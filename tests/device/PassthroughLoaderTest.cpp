// The host's passthrough loader on its own: a descriptor it cannot split
// into a package with its version and an interface is refused before any
// library is looked for, with the reason logged once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <hidl/ServiceManagement.h>
#include <stdlib.h>
#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

#include <string>
#include <vector>

#include "LogCapture.h"

namespace {

using ::android::BAD_VALUE;
using ::android::OK;
using ::android::status_t;
using ::android::hardware::details::callFetch;
using ::android::hardware::details::getPassthroughServiceImplementation;
using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;

TEST(PassthroughLoaderTest, ADescriptorWithoutPackageVersionOrInterfaceIsABadValue) {
    // Nothing to load there, so that only the descriptor can be the reason.
    setenv("HIDL_PASSTHROUGH_HW_DIR", EMPTY_DIR, 1);
    const std::vector<std::string> descriptors = {
            "vendor.orvane.hardware.touchscreen::ITouchscreen",
            "vendor.orvane.hardware.touchscreen@1.0",
            "::ITouchscreen",
            "vendor.orvane.hardware.touchscreen@1.0::",
    };
    for (const std::string& descriptor : descriptors) {
        SCOPED_TRACE(descriptor);
        logcapture::clear();
        status_t status = OK;
        auto service = getPassthroughServiceImplementation(
                descriptor, ITouchscreen::descriptor, callFetch<ITouchscreen>, "default", &status);
        EXPECT_EQ(service, nullptr);
        EXPECT_EQ(status, BAD_VALUE);
        std::vector<LogLine> lines = logcapture::take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].priority, ANDROID_LOG_ERROR);
        EXPECT_EQ(lines[0].text,
                  "passthrough: " + descriptor + " is not a package@version::IName descriptor");
    }
    unsetenv("HIDL_PASSTHROUGH_HW_DIR");
}

}  // namespace
