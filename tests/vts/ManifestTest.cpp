// The host's service lookup, which decides what the VTS test runs against:
// the instances that the VINTF manifest declares, read as the platform reads
// it, and getService() handing out exactly those.
#include <gtest/gtest.h>
#include <hidl/ServiceManagement.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "HostService.h"
#include "LogCapture.h"
#include "TempDir.h"

namespace {

using ::android::sp;
using ::android::hardware::getAllHalInstanceNames;
using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;

// Builds one hal entry in the long form. The arguments are pasted in as they come, unescaped and
// unchecked, so a case can pass a broken piece such as " format=". The attributes follow "<hal"
// directly and must bring their own leading space: " format=\"hidl\"" gives <hal format="hidl">,
// and an empty string gives plain <hal>.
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

// Wraps any text in the root element, not only hal entries: the cases also pass an XML comment and
// hand-written short entries through it.
std::string manifest(const std::string& hals) {
    return "<manifest version=\"1.0\" type=\"device\">\n" + hals + "</manifest>\n";
}

// One row of the table: the texts go to disk as separate files, and the names are what the lookup
// must return for them together.
struct ManifestCase {
    const char* what;
    std::vector<std::string> fragments;  // files of the manifest folder
    std::vector<std::string> instances;
};

class ManifestTest : public TempDirTest {
  protected:
    ManifestTest() : TempDirTest("touchscreen-manifest") {}

    // The environment belongs to the whole process, so without this the next test would start with
    // a path into this test's folder.
    void TearDown() override {
        unsetenv("HIDL_VINTF_MANIFEST");
        TempDirTest::TearDown();
    }

    // A fresh folder of |fragments|, which the lookup then reads.
    void useFragments(const std::vector<std::string>& fragments) {
        // The counter gives each call a folder of its own (manifest0, manifest1, and so on).
        // Reusing one folder would leave an earlier case's fragment1.xml beside a later case's
        // only fragment. With no fragments the folder still exists, but empty.
        const std::string folder = dir_ + "/manifest" + std::to_string(folders_++);
        std::filesystem::create_directory(folder);
        for (size_t i = 0; i < fragments.size(); ++i) {
            // The stream is a temporary that closes at the end of the statement, so the text is on
            // disk before any lookup reads it.
            std::ofstream(folder + "/fragment" + std::to_string(i) + ".xml") << fragments[i];
        }
        // The last argument replaces the value left by an earlier call, and setenv copies the
        // string, so the local folder name may go out of scope.
        setenv("HIDL_VINTF_MANIFEST", folder.c_str(), 1);
    }

    // Starts at 0 in each test, because gtest builds a new fixture object for each one.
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
        // Compares whole vectors, so order and repeats count: "second" written before "default"
        // must still come back as default, second.
        EXPECT_EQ(getAllHalInstanceNames(ITouchscreen::descriptor), c.instances);
    }
}

TEST_F(ManifestTest, ReadsTheDevicesFragmentAsOneFile) {
    setenv("HIDL_VINTF_MANIFEST", MANIFEST_PATH, 1);
    EXPECT_EQ(getAllHalInstanceNames(ITouchscreen::descriptor),
              std::vector<std::string>{"default"});
    // A path at which there is no file declares nothing: the answer is an empty list.
    setenv("HIDL_VINTF_MANIFEST", (dir_ + "/none.xml").c_str(), 1);
    EXPECT_EQ(getAllHalInstanceNames(ITouchscreen::descriptor), std::vector<std::string>{});
}

// A hwbinder instance is the service's, reached in its own process; one
// declared passthrough, and a stub, is the library loaded into the caller.
TEST_F(ManifestTest, GetServiceGivesOnlyDeclaredInstancesAsTheirTransportSays) {
    // Names the folder that the in-process library is loaded from; the stub and the passthrough
    // instance below both need it.
    setenv("HIDL_PASSTHROUGH_HW_DIR", IMPL_DIR, 1);
    setenv("HIDL_VINTF_MANIFEST", MANIFEST_PATH, 1);
    EXPECT_EQ(ITouchscreen::tryGetService(), nullptr) << "no service runs";
    HostService service(dir_);
    std::string error;
    ASSERT_TRUE(service.start(&error)) << error;
    service.useFromThisProcess();
    // The empty string stands for the call without an argument, so the default instance name is
    // checked along with the explicit one.
    for (const char* instance : {"default", ""}) {
        sp<ITouchscreen> hal =
                *instance != '\0' ? ITouchscreen::getService(instance) : ITouchscreen::getService();
        ASSERT_NE(hal, nullptr) << instance;
        EXPECT_TRUE(hal->isRemote());
        EXPECT_TRUE(hal->ping().isOk());
    }
    // The manifest declares only "default", so this name gives null. The same name with the stub
    // flag set still gives an object, but a local one.
    EXPECT_EQ(ITouchscreen::getService("secondary"), nullptr);
    sp<ITouchscreen> stub = ITouchscreen::getService("secondary", true);
    ASSERT_NE(stub, nullptr);
    EXPECT_FALSE(stub->isRemote());

    // The manifest changes while the hwbinder service object is still in scope, so a local object
    // here shows that the declared transport decides.
    useFragments(
            {manifest("<hal><name>vendor.orvane.hardware.touchscreen</name><transport>"
                      "passthrough</transport><version>1.0</version><interface><name>"
                      "ITouchscreen</name><instance>default</instance></interface></hal>")});
    sp<ITouchscreen> inProcess = ITouchscreen::getService();
    ASSERT_NE(inProcess, nullptr);
    EXPECT_FALSE(inProcess->isRemote());
    // Only the library folder changes, to one without the library; the declaration stays as it
    // was.
    setenv("HIDL_PASSTHROUGH_HW_DIR", dir_.c_str(), 1);
    EXPECT_EQ(ITouchscreen::getService(), nullptr) << "declared passthrough, but no library";
    unsetenv("HIDL_PASSTHROUGH_HW_DIR");
    unsetenv("HIDL_HWSERVICE_DIR");
}

// As libhidl's: getService() waits for a declared hwbinder instance until its
// service registers, tryGetService() answers at once; for an instance not
// declared both answer at once, and neither logs a line in the caller.
TEST_F(ManifestTest, GetServiceWaitsForADeclaredServiceAndTryGetServiceDoesNot) {
    setenv("HIDL_VINTF_MANIFEST", MANIFEST_PATH, 1);
    const std::string sockets = dir_ + "/hw";
    ASSERT_EQ(mkdir(sockets.c_str(), 0755), 0);
    setenv("HIDL_HWSERVICE_DIR", sockets.c_str(), 1);
    // Drops lines logged earlier, so that the empty log expected below speaks for these three
    // lookups alone.
    logcapture::clear();
    EXPECT_EQ(ITouchscreen::tryGetService(), nullptr);
    EXPECT_EQ(ITouchscreen::getService("secondary"), nullptr);
    EXPECT_EQ(ITouchscreen::tryGetService("secondary"), nullptr);
    EXPECT_EQ(logcapture::take(), std::vector<LogLine>{});
    // The lookup blocks, so it needs its own thread while this one starts the service. With a
    // deferred launch, wait_for would report deferred instead of timeout.
    auto waiting = std::async(std::launch::async, [] { return ITouchscreen::getService(); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    HostService service(dir_);
    std::string error;
    ASSERT_TRUE(service.start(&error)) << error;
    // Checked before get(), which would otherwise block without a limit.
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    sp<ITouchscreen> hal = waiting.get();
    ASSERT_NE(hal, nullptr);
    EXPECT_TRUE(hal->ping().isOk());
    unsetenv("HIDL_HWSERVICE_DIR");
}

// What the VTS test ends a test on: the service gone, a call fails in
// transport rather than answering.
TEST_F(ManifestTest, ACallToAServiceThatDiedFailsInTransport) {
    setenv("HIDL_VINTF_MANIFEST", MANIFEST_PATH, 1);
    HostService service(dir_);
    std::string error;
    ASSERT_TRUE(service.start(&error)) << error;
    service.useFromThisProcess();
    sp<ITouchscreen> hal = ITouchscreen::getService();
    ASSERT_NE(hal, nullptr);
    // Shows that the connection worked, so the failures after terminate() come from the service's
    // death and not from a bad setup.
    EXPECT_TRUE(hal->getBigPalm().isOk());
    service.process()->terminate();
    EXPECT_FALSE(hal->getBigPalm().isOk());
    EXPECT_FALSE(hal->setBigPalm(1).isOk());
    // A getter that answers through a callback must not invoke it when the transport fails; the
    // lambda fails the test if it runs.
    EXPECT_FALSE(hal->getEdgeGridZone([](const auto&) { ADD_FAILURE() << "called back"; }).isOk());
    unsetenv("HIDL_HWSERVICE_DIR");
}

}  // namespace
