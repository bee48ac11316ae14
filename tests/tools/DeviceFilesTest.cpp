// doctor's expectations and fixes are the lines of the device files that
// install the service and label its nodes.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "Features.h"
#include "doctor/DeviceExpectations.h"

namespace {

using namespace touchscreenctl;

// Each line of the file, trimmed, comments left out.
std::set<std::string> linesOf(const std::string& relative) {
    std::ifstream in(std::string(SOURCE_DIR) + "/" + relative);
    EXPECT_TRUE(in.good()) << relative;
    std::set<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        lines.insert(line.substr(first, line.find_last_not_of(" \t") - first + 1));
    }
    return lines;
}

TEST(DeviceFilesTest, FixesAreTheLinesOfTheRcAndGenfsContexts) {
    std::set<std::string> rc = linesOf("service/vendor.orvane.hardware.touchscreen@1.0-service.rc");
    std::set<std::string> genfs = linesOf("sepolicy/vendor/genfs_contexts");
    for (int i = 0; i < kFeatureCount; ++i) {
        std::string node = nodePath(static_cast<Feature>(i));
        SCOPED_TRACE(node);
        EXPECT_EQ(rc.count(chownLine(node)), 1u) << chownLine(node);
        EXPECT_EQ(rc.count(chmodLine(node)), 1u) << chmodLine(node);
        EXPECT_EQ(genfs.count(genfsLine(node)), 1u) << genfsLine(node);
    }
    EXPECT_EQ(chownLine("proc/game_mode"), "chown system system /proc/game_mode");
    EXPECT_EQ(genfsLine("proc/game_mode"), "genfscon proc /game_mode " + std::string(kNodeLabel));
}

TEST(DeviceFilesTest, TheServiceRunsAsTheIdentityDoctorJudgesFor) {
    std::set<std::string> rc = linesOf("service/vendor.orvane.hardware.touchscreen@1.0-service.rc");
    EXPECT_EQ(rc.count(std::string("user ") + kServiceUser), 1u);
    EXPECT_EQ(rc.count(std::string("group ") + kServiceGroup), 1u);
    // Android's AID_SYSTEM, which a host need not know by name.
    EXPECT_EQ(kServiceUid, 1000u);
    EXPECT_EQ(kServiceGid, 1000u);
}

}  // namespace
