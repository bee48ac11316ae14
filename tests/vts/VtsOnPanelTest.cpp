// The VTS test binary run whole, as a device engineer runs it, in the
// simulated panel's directory so that the library's node paths reach the
// panel, with the device's own VINTF manifest fragment declaring the
// instances. Each run's outcome is read from its JSON report, test by test,
// and the panel's texts must be as the run found them, whatever failed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "PanelFixture.h"

namespace {

using ::touchpanel::Fault;
using ::touchpanel::FaultPoint;
using ::touchpanel::kNodeCount;
using ::touchpanel::Node;

using Outcomes = std::map<std::string, std::string>;  // test name -> passed, failed, skipped

const char kSuite[] = "PerInstance/TouchscreenHidlTest.";
// A zone the device had set before the run: an empty one cannot be written back.
const char kDeviceZone[] = "0,0,1080,2400";

const std::vector<std::string> kTests = {
        "GetDoubleGestureAnswersAState",       "GetBigPalmAnswersAState",
        "GetEdgeInhibitionAnswersAState",      "GetPenModeAnswersAState",
        "GetEdgeGridZoneAnswersAZone",         "SetDoubleGestureReadsBackOnAndOff",
        "SetBigPalmReadsBackEachState",        "SetBigPalmRefusesAStateBeyondTwo",
        "SetEdgeInhibitionReadsBackEachState", "SetEdgeInhibitionRefusesAStateBeyondThree",
        "SetPenModeReadsBackOffBAndC",         "SetEdgeGridZoneReadsBack",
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

struct VtsRun {
    int exitCode = -1;
    std::string output;  // standard output and error, for the failure message
    Outcomes outcomes;
    std::map<std::string, std::string> messages;  // test name -> its failures' or skip's text
};

class VtsOnPanelTest : public PanelTest {
  protected:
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
        RunResult result = runProgram(command, dir_,
                                      {std::string("HIDL_PASSTHROUGH_HW_DIR=") + IMPL_DIR,
                                       "HIDL_VINTF_MANIFEST=" + manifest});
        EXPECT_EQ(panelTexts(), before) << "the VTS test did not leave the panel as it found it";
        VtsRun vts{result.exitCode, result.out + result.err, {}, {}};
        readReport(fileText(report), &vts);
        unlink(report.c_str());
        return vts;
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

    // The text of |test|'s failures, in the run's standard output for a skip.
    static bool says(const VtsRun& vts, const std::string& test, const std::string& text) {
        std::string name = kSuite + test + "/0_default";
        auto message = vts.messages.find(name);
        if (message != vts.messages.end() && message->second.find(text) != std::string::npos) {
            return true;
        }
        return vts.output.find(text) != std::string::npos;
    }
};

TEST_F(VtsOnPanelTest, EveryTestPassesOnAHealthyPanel) {
    ASSERT_NO_FATAL_FAILURE(setZone(kDeviceZone));
    VtsRun vts = run({});
    EXPECT_EQ(vts.outcomes, outcomesFor("0_default", "passed")) << vts.output;
    EXPECT_EQ(vts.exitCode, 0);
}

// A driver without the big-palm node, an edge-inhibition node that refuses
// writes (mode 0444, EACCES) and a pen node that takes writes but reads back
// one text; the zone is empty, as a driver may start it.
TEST_F(VtsOnPanelTest, AMissingNodeSkipsAndNodesThatDoNotTakeWritesFail) {
    VtsRun vts = run({{Node::kBigPalm, FaultPoint::kAbsent, 0, ""},
                      {Node::kEdgeInhibition, FaultPoint::kReadOnly, 0, ""},
                      {Node::kPen, FaultPoint::kText, 0, "0,0"}});
    Outcomes expected = outcomesFor("0_default", "passed",
                                    {{"GetBigPalmAnswersAState", "skipped"},
                                     {"SetBigPalmReadsBackEachState", "skipped"},
                                     {"SetBigPalmRefusesAStateBeyondTwo", "skipped"},
                                     {"SetEdgeInhibitionReadsBackEachState", "failed"},
                                     {"SetPenModeReadsBackOffBAndC", "failed"},
                                     {"SetEdgeGridZoneReadsBack", "skipped"}});
    EXPECT_EQ(vts.outcomes, expected) << vts.output;
    EXPECT_EQ(vts.exitCode, 1);
    EXPECT_TRUE(says(vts, "GetBigPalmAnswersAState",
                     "getBigPalm answered that its node cannot be read, while other features "
                     "answer: the device does not expose this feature"))
            << vts.output;
    EXPECT_TRUE(says(vts, "SetEdgeInhibitionReadsBackEachState", "setEdgeInhibition(0) failed"))
            << vts.output;
    EXPECT_TRUE(says(vts, "SetEdgeGridZoneReadsBack", "the zone is 0 bytes long")) << vts.output;
}

// Every node unreadable to the service, as when SELinux denies its domain.
TEST_F(VtsOnPanelTest, EveryTestFailsWhenNoNodeCanBeReached) {
    ASSERT_NO_FATAL_FAILURE(setZone(kDeviceZone));
    std::vector<Fault> faults;
    for (size_t i = 0; i < kNodeCount; ++i) {
        faults.push_back({static_cast<Node>(i), FaultPoint::kInaccessible, 0, ""});
    }
    VtsRun vts = run(faults);
    EXPECT_EQ(vts.outcomes, outcomesFor("0_default", "failed")) << vts.output;
    EXPECT_EQ(vts.exitCode, 1);
    EXPECT_TRUE(says(vts, "GetBigPalmAnswersAState", "the service cannot reach the driver's nodes"))
            << vts.output;
}

// The instances are the manifest's: each one declared is tested, and a
// manifest without the HAL leaves nothing to test.
TEST_F(VtsOnPanelTest, TestsEachInstanceTheManifestDeclares) {
    ASSERT_NO_FATAL_FAILURE(setZone(kDeviceZone));
    const std::string manifest = dir_ + "/manifest.xml";
    std::ofstream(manifest) << "<manifest version=\"1.0\" type=\"device\">\n"
                               "    <hal format=\"hidl\">\n"
                               "        <name>vendor.orvane.hardware.touchscreen</name>\n"
                               "        <transport>hwbinder</transport>\n"
                               "        <version>1.0</version>\n"
                               "        <interface>\n"
                               "            <name>ITouchscreen</name>\n"
                               "            <instance>default</instance>\n"
                               "            <instance>secondary</instance>\n"
                               "        </interface>\n"
                               "    </hal>\n"
                               "</manifest>\n";
    VtsRun vts = run({}, manifest);
    Outcomes expected = outcomesFor("0_default", "passed");
    Outcomes secondary = outcomesFor("1_secondary", "passed");
    expected.insert(secondary.begin(), secondary.end());
    EXPECT_EQ(vts.outcomes, expected) << vts.output;
    EXPECT_EQ(vts.exitCode, 0);

    std::ofstream(manifest, std::ios::trunc) << "<manifest version=\"1.0\" type=\"device\"/>\n";
    vts = run({}, manifest);
    EXPECT_EQ(vts.outcomes, Outcomes()) << vts.output;
    EXPECT_EQ(vts.exitCode, 0);
}

}  // namespace
