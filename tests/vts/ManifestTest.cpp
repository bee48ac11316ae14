// The host's service lookup, which decides what the VTS test runs against:
// the instances that the VINTF manifest declares, read as the platform reads
// it, and getService() handing out exactly those.
#include <gtest/gtest.h>
#include <hidl/ServiceManagement.h>
#include <stdlib.h>
#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

using ::android::hardware::getAllHalInstanceNames;
using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;

std::string hal(const std::string& attributes, const std::string& version,
                const std::string& instances) {
    return "<hal" + attributes +
           ">\n"
           "  <name>vendor.orvane.hardware.touchscreen</name>\n"
           "  <transport>hwbinder</transport>\n"
           "  <version>" +
           version +
           "</version>\n"
           "  <interface>\n"
           "    <name>ITouchscreen</name>\n" +
           instances +
           "  </interface>\n"
           "</hal>\n";
}

std::string manifest(const std::string& hals) {
    return "<manifest version=\"1.0\" type=\"device\">\n" + hals + "</manifest>\n";
}

struct ManifestCase {
    const char* what;
    std::vector<std::string> fragments;  // files of the manifest folder
    std::vector<std::string> instances;
};

class ManifestTest : public TempDirTest {
  protected:
    ManifestTest() : TempDirTest("touchscreen-manifest") {}

    void TearDown() override {
        unsetenv("HIDL_VINTF_MANIFEST");
        TempDirTest::TearDown();
    }

    // A fresh folder of |fragments|, which the lookup then reads.
    void useFragments(const std::vector<std::string>& fragments) {
        const std::string folder = dir_ + "/manifest" + std::to_string(folders_++);
        std::filesystem::create_directory(folder);
        for (size_t i = 0; i < fragments.size(); ++i) {
            std::ofstream(folder + "/fragment" + std::to_string(i) + ".xml") << fragments[i];
        }
        setenv("HIDL_VINTF_MANIFEST", folder.c_str(), 1);
    }

    int folders_ = 0;
};

TEST_F(ManifestTest, DeclaresWhatTheManifestSays) {
    const std::string kDefault = "    <instance>default</instance>\n";
    const std::vector<ManifestCase> cases = {
            {"one instance", {manifest(hal(" format=\"hidl\"", "1.0", kDefault))}, {"default"}},
            {"the format left out", {manifest(hal("", "1.0", kDefault))}, {"default"}},
            {"two instances, sorted",
             {manifest(hal("", "1.0", "<instance>second</instance>" + kDefault))},
             {"default", "second"}},
            {"across fragments, once each",
             {manifest(hal("", "1.0", kDefault)),
              manifest(hal("", "1.0", kDefault + "<instance>other</instance>"))},
             {"default", "other"}},
            {"a commented-out hal", {manifest("<!-- " + hal("", "1.0", kDefault) + " -->")}, {}},
            {"an AIDL hal", {manifest(hal(" format=\"aidl\"", "1.0", kDefault))}, {}},
            {"a format without its value", {manifest(hal(" format=", "1.0", kDefault))}, {}},
            {"a later minor version serves 1.0", {manifest(hal("", "1.1", kDefault))}, {"default"}},
            {"another major version", {manifest(hal("", "2.0", kDefault))}, {}},
            {"the short form",
             {manifest("<hal format=\"hidl\"><name>vendor.orvane.hardware.touchscreen</name>"
                       "<transport>hwbinder</transport>"
                       "<fqname>@1.0::ITouchscreen/default</fqname></hal>\n")},
             {"default"}},
            {"another interface of the package",
             {manifest("<hal><name>vendor.orvane.hardware.touchscreen</name><version>1.0"
                       "</version><interface><name>IOther</name><instance>default</instance>"
                       "</interface></hal>")},
             {}},
            {"a compatibility matrix, not a manifest",
             {"<compatibility-matrix version=\"1.0\" type=\"framework\">" +
              hal(" format=\"hidl\"", "1.0", kDefault) + "</compatibility-matrix>\n"},
             {}},
            {"no fragment", {}, {}},
    };
    for (const ManifestCase& c : cases) {
        SCOPED_TRACE(c.what);
        useFragments(c.fragments);
        EXPECT_EQ(getAllHalInstanceNames(ITouchscreen::descriptor), c.instances);
    }
}

TEST_F(ManifestTest, ReadsTheDevicesFragmentAsOneFile) {
    setenv("HIDL_VINTF_MANIFEST", MANIFEST_PATH, 1);
    EXPECT_EQ(getAllHalInstanceNames(ITouchscreen::descriptor),
              std::vector<std::string>{"default"});
    setenv("HIDL_VINTF_MANIFEST", (dir_ + "/none.xml").c_str(), 1);
    EXPECT_EQ(getAllHalInstanceNames(ITouchscreen::descriptor), std::vector<std::string>{});
}

TEST_F(ManifestTest, GetServiceGivesOnlyDeclaredInstances) {
    setenv("HIDL_PASSTHROUGH_HW_DIR", IMPL_DIR, 1);
    setenv("HIDL_VINTF_MANIFEST", MANIFEST_PATH, 1);
    EXPECT_NE(ITouchscreen::getService(), nullptr);
    EXPECT_NE(ITouchscreen::getService("default"), nullptr);
    EXPECT_EQ(ITouchscreen::getService("secondary"), nullptr);
    // A stub is the implementation itself, declared or not.
    EXPECT_NE(ITouchscreen::getService("secondary", true), nullptr);

    setenv("HIDL_PASSTHROUGH_HW_DIR", dir_.c_str(), 1);
    EXPECT_EQ(ITouchscreen::getService(), nullptr) << "declared, but there is no library";
    unsetenv("HIDL_PASSTHROUGH_HW_DIR");
}

}  // namespace
