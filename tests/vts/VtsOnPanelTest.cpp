// The VTS test binary run whole, as a device engineer runs it, against the
// service running in the simulated panel's directory so that the library's
// node paths reach the panel, with the device's own VINTF manifest fragment
// declaring the instances; each call goes to the service's process over the
// host's hwbinder stand-in. Each run's outcome is read from its JSON report,
// test by test, and the panel's texts must be as the run found them,
// whatever failed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HostService.h"
#include "PanelFixture.h"

namespace {

using ::touchpanel::Fault;
using ::touchpanel::FaultPoint;
using ::touchpanel::kNodeCount;
using ::touchpanel::Node;

using Outcomes = std::map<std::string, std::string>;  // test name -> passed, failed, skipped

const char kSuite[] = "PerInstance/TouchscreenHidlTest.";
const char kDeclared[] = "TouchscreenHalDeclaredTest.AnInstanceIsDeclaredAndReachable";
// A zone the device had set before the run, which the tests but one set
// first: the panel's own empty zone cannot be written back (below).
const char kDeviceZone[] = "0,0,1080,2400";
// The simulated panel is a FUSE file system, whose kernel client answers an
// empty write itself: the driver's empty write that clears the zone never
// reaches it, so this test fails on it as on a driver that keeps the zone.
const char kClears[] = "SetEdgeGridZoneClearsWithAnEmptyWrite";

const std::vector<std::string> kTests = {
        "GetDoubleGestureAnswersAState",
        "GetBigPalmAnswersAState",
        "GetEdgeInhibitionAnswersAState",
        "GetPenModeAnswersAState",
        "GetEdgeGridZoneAnswersAZone",
        "SetDoubleGestureReadsBackOnAndOff",
        "SetBigPalmReadsBackEachState",
        "SetBigPalmRefusesAStateBeyondTwo",
        "SetBigPalmRefusesAStateBelowZero",
        "SetEdgeInhibitionReadsBackEachState",
        "SetEdgeInhibitionRefusesAStateBeyondThree",
        "SetEdgeInhibitionRefusesAStateBelowZero",
        "SetPenModeReadsBackOffBAndC",
        "SetEdgeGridZoneReadsBack",
        "SetEdgeGridZoneReadsBackTheFirst64Bytes",
        kClears,
};

// Every test of instance |instance| ("0_default") with |outcome|, but those
// in |others|, named without the suite and instance.
Outcomes outcomesFor(const std::string& instance, const std::string& outcome,
                     const Outcomes& others = {}) {
    Outcomes outcomes;
    for (const std::string& test : kTests) {
        auto other = others.find(test);
        outcomes[kSuite + test + "/" + instance] = other != others.end() ? other->second : outcome;
    }
    return outcomes;
}

// The outcomes of a run against one instance, the declaration test's with them.
Outcomes runOutcomes(const std::string& outcome, Outcomes others = {},
                     const std::string& declared = "passed") {
    others.emplace(kClears, "failed");
    Outcomes outcomes = outcomesFor("0_default", outcome, others);
    outcomes[kDeclared] = declared;
    return outcomes;
}

std::string manifestWith(const std::string& transport, const std::string& instances) {
    return "<manifest version=\"1.0\" type=\"device\">\n"
           "    <hal format=\"hidl\">\n"
           "        <name>vendor.orvane.hardware.touchscreen</name>\n"
           "        <transport>" +
           transport +
           "</transport>\n"
           "        <version>1.0</version>\n"
           "        <interface>\n"
           "            <name>ITouchscreen</name>\n" +
           instances +
           "        </interface>\n"
           "    </hal>\n"
           "</manifest>\n";
}

struct VtsRun {
    int exitCode = -1;
    std::string output;  // standard output and error, for the failure message
    Outcomes outcomes;
    std::map<std::string, std::string> messages;  // test name -> its failures' or skip's text
};

class VtsOnPanelTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string error;
        service_ = std::make_unique<HostService>(dir_);
        ASSERT_TRUE(service_->start(&error)) << error;
    }

    // The truth of every node, without the faults that may hide it.
    std::vector<std::string> panelTexts() {
        panel_->clearFaults();
        std::vector<std::string> texts;
        for (size_t i = 0; i < kNodeCount; ++i) texts.push_back(panel_->text(static_cast<Node>(i)));
        return texts;
    }

    void setZone(const std::string& zone) {
        std::ofstream(panel_->path(Node::kGridZone)) << zone;
        ASSERT_EQ(panel_->text(Node::kGridZone), zone);
    }

    // Runs the binary with |faults|; the panel's texts must be the same after.
    VtsRun run(const std::vector<Fault>& faults, const std::string& manifest = MANIFEST_PATH) {
        std::vector<std::string> before = panelTexts();
        for (const Fault& fault : faults) panel_->setFault(fault);
        const std::string report = dir_ + "/report.json";
        std::vector<std::string> command = commandFor(VTS_PATH);
        command.push_back("--gtest_output=json:" + report);
        RunResult result = runProgram(
                command, dir_,
                {std::string("HIDL_PASSTHROUGH_HW_DIR=") + IMPL_DIR,
                 "HIDL_HWSERVICE_DIR=" + dir_ + "/hw", "HIDL_VINTF_MANIFEST=" + manifest});
        EXPECT_EQ(panelTexts(), before) << "the VTS test did not leave the panel as it found it";
        VtsRun vts{result.exitCode, result.out + result.err, {}, {}};
        readReport(fileText(report), &vts);
        unlink(report.c_str());
        return vts;
    }

    VtsRun runWithManifest(const std::string& text) {
        const std::string manifest = dir_ + "/manifest.xml";
        std::ofstream(manifest, std::ios::trunc) << text;
        return run({}, manifest);
    }

    static void readReport(const std::string& text, VtsRun* vts) {
        nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << "no JSON report; the run wrote:\n" << vts->output;
        for (const auto& suite : report["testsuites"]) {
            for (const auto& test : suite["testsuite"]) {
                std::string name =
                        suite["name"].get<std::string>() + "." + test["name"].get<std::string>();
                std::string message;
                for (const auto& failure : test.value("failures", nlohmann::json::array())) {
                    message += failure["failure"].get<std::string>() + "\n";
                }
                bool skipped = test["result"] == "SKIPPED";
                vts->outcomes[name] = !message.empty() ? "failed" : skipped ? "skipped" : "passed";
                vts->messages[name] = message;
            }
        }
    }

    // The text of |test|'s failures (a name with a '.' is whole), or in the
    // run's standard output for a skip.
    static bool says(const VtsRun& vts, const std::string& test, const std::string& text) {
        std::string name = test.find('.') != std::string::npos ? test : kSuite + test + "/0_default";
        auto message = vts.messages.find(name);
        if (message != vts.messages.end() && message->second.find(text) != std::string::npos) {
            return true;
        }
        return vts.output.find(text) != std::string::npos;
    }

    std::unique_ptr<HostService> service_;
};

TEST_F(VtsOnPanelTest, EveryTestPassesOnAHealthyPanelButTheEmptyWrite) {
    ASSERT_NO_FATAL_FAILURE(setZone(kDeviceZone));
    VtsRun vts = run({});
    EXPECT_EQ(vts.outcomes, runOutcomes("passed")) << vts.output;
    EXPECT_EQ(vts.exitCode, 1);
    EXPECT_TRUE(says(vts, kClears, "the driver must take an empty write as clearing the zone"))
            << vts.output;
}

// A driver without the big-palm node, an edge-inhibition node that refuses
// writes (mode 0444, EACCES) and a pen node that takes writes but reads back
// one text: every feature is required, and a refusal counts only once the
// feature took a valid value.
TEST_F(VtsOnPanelTest, AMissingNodeAndNodesThatDoNotTakeWritesFail) {
    ASSERT_NO_FATAL_FAILURE(setZone(kDeviceZone));
    VtsRun vts = run({{Node::kBigPalm, FaultPoint::kAbsent, 0, ""},
                      {Node::kEdgeInhibition, FaultPoint::kReadOnly, 0, ""},
                      {Node::kPen, FaultPoint::kText, 0, "0,0"}});
    Outcomes expected =
            runOutcomes("passed", {{"GetBigPalmAnswersAState", "failed"},
                                   {"SetBigPalmReadsBackEachState", "failed"},
                                   {"SetBigPalmRefusesAStateBeyondTwo", "failed"},
                                   {"SetBigPalmRefusesAStateBelowZero", "failed"},
                                   {"SetEdgeInhibitionReadsBackEachState", "failed"},
                                   {"SetEdgeInhibitionRefusesAStateBeyondThree", "failed"},
                                   {"SetEdgeInhibitionRefusesAStateBelowZero", "failed"},
                                   {"SetPenModeReadsBackOffBAndC", "failed"}});
    EXPECT_EQ(vts.outcomes, expected) << vts.output;
    EXPECT_EQ(vts.exitCode, 1);
    EXPECT_TRUE(says(vts, "GetBigPalmAnswersAState",
                     "getBigPalm answered -2: the service cannot read its node: the node's owner "
                     "or mode"))
            << vts.output;
    EXPECT_TRUE(says(vts, "SetEdgeInhibitionReadsBackEachState", "setEdgeInhibition(0) failed"))
            << vts.output;
    EXPECT_TRUE(says(vts, "SetEdgeInhibitionRefusesAStateBeyondThree",
                     "setEdgeInhibition(0), the state it had, failed: the node takes no write"))
            << vts.output;
}

// Every node unreadable to the service, as when SELinux denies its domain.
TEST_F(VtsOnPanelTest, EveryTestFailsWhenNoNodeCanBeReached) {
    ASSERT_NO_FATAL_FAILURE(setZone(kDeviceZone));
    std::vector<Fault> faults;
    for (size_t i = 0; i < kNodeCount; ++i) {
        faults.push_back({static_cast<Node>(i), FaultPoint::kInaccessible, 0, ""});
    }
    VtsRun vts = run(faults);
    EXPECT_EQ(vts.outcomes, runOutcomes("failed")) << vts.output;
    EXPECT_EQ(vts.exitCode, 1);
    EXPECT_TRUE(says(vts, "GetEdgeGridZoneAnswersAZone", "getEdgeGridZone gave its failure text"))
            << vts.output;
}

// From a fresh driver's empty zone the test puts the zone back with an empty
// write, which the panel never gets: the test says so, and the panel keeps
// the test's zone, as a driver that does not clear would.
TEST_F(VtsOnPanelTest, AnEmptyZoneThatAnEmptyWriteDoesNotClearFails) {
    ASSERT_EQ(panel_->text(Node::kGridZone), "");
    const std::string report = dir_ + "/report.json";
    std::vector<std::string> command = commandFor(VTS_PATH);
    command.push_back("--gtest_filter=*SetEdgeGridZoneReadsBack/*");
    command.push_back("--gtest_output=json:" + report);
    RunResult result = runProgram(command, dir_,
                                  {"HIDL_HWSERVICE_DIR=" + dir_ + "/hw",
                                   std::string("HIDL_VINTF_MANIFEST=") + MANIFEST_PATH});
    VtsRun vts{result.exitCode, result.out + result.err, {}, {}};
    readReport(fileText(report), &vts);
    EXPECT_EQ(vts.outcomes,
              (Outcomes{{kSuite + std::string("SetEdgeGridZoneReadsBack/0_default"), "failed"}}))
            << vts.output;
    EXPECT_TRUE(
            says(vts, "SetEdgeGridZoneReadsBack", "the feature does not read as the test found it"))
            << vts.output;
    EXPECT_EQ(panel_->text(Node::kGridZone), "0,0,0,0");
}

// The instances are the manifest's: each one declared is tested, one that no
// service serves fails, and a manifest without the HAL fails the plain test.
TEST_F(VtsOnPanelTest, TestsEachInstanceTheManifestDeclares) {
    ASSERT_NO_FATAL_FAILURE(setZone(kDeviceZone));
    VtsRun vts = runWithManifest(manifestWith(
            "hwbinder", "<instance>default</instance><instance>secondary</instance>\n"));
    Outcomes expected = runOutcomes("passed", {}, "failed");
    Outcomes secondary = outcomesFor("1_secondary", "failed");
    expected.insert(secondary.begin(), secondary.end());
    EXPECT_EQ(vts.outcomes, expected) << vts.output;
    EXPECT_EQ(vts.exitCode, 1);
    // One bounded wait for the whole run: the declared test waited, and each
    // test of the instance then fails at once with the same places to look.
    for (const std::string& test :
         {std::string(kDeclared), kSuite + std::string("GetBigPalmAnswersAState/1_secondary")}) {
        EXPECT_TRUE(says(vts, test,
                         "ITouchscreen/secondary is declared but did not come up within 10 s: "
                         "check the service's init state (getprop "
                         "init.svc.vendor.touchscreen-hal-1-0)"))
                << vts.output;
    }

    vts = runWithManifest("<manifest version=\"1.0\" type=\"device\"/>\n");
    EXPECT_EQ(vts.outcomes, (Outcomes{{kDeclared, "failed"}})) << vts.output;
    EXPECT_EQ(vts.exitCode, 1);
    EXPECT_TRUE(says(vts, kDeclared,
                     "look at the manifest fragment "
                     "vendor.orvane.hardware.touchscreen@1.0-service.xml"))
            << vts.output;
    EXPECT_TRUE(says(vts, kDeclared, "hal_client_domain(<the caller's domain>, hal_touchscreen)"))
            << vts.output;
}

// Declared passthrough, the HAL runs in the test's own process, past
// hwbinder and SELinux: every test of the instance fails in SetUp.
TEST_F(VtsOnPanelTest, APassthroughInstanceFails) {
    ASSERT_NO_FATAL_FAILURE(setZone(kDeviceZone));
    VtsRun vts = runWithManifest(manifestWith("passthrough", "<instance>default</instance>\n"));
    Outcomes expected = outcomesFor("0_default", "failed");
    expected[kDeclared] = "passed";
    EXPECT_EQ(vts.outcomes, expected) << vts.output;
    EXPECT_EQ(vts.exitCode, 1);
    EXPECT_TRUE(says(vts, "GetBigPalmAnswersAState", "declares it passthrough")) << vts.output;
}

}  // namespace
