// --simulate --as-created: the panel as the driver creates its nodes, before
// init's .rc lines run, so that doctor shows a first boot's findings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "DoctorOutput.h"
#include "PanelFixture.h"
#include "ToolProcess.h"

namespace {

TEST(FirstBootTest, EveryNodeIsRootsAloneAndDoctorGivesTheRcLines) {
    REQUIRE_FUSE();
    std::vector<std::string> argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.insert(argv.end(), {"-q", "--simulate", "--as-created", "doctor", "--json"});
    RunResult run = runTool(argv, {});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_FALSE(report.at("usable").get<bool>());
    for (const std::string& node : kNodes) {
        SCOPED_TRACE(node);
        const nlohmann::json& json = jsonNode(report, node);
        EXPECT_EQ(json.at("owner"), 0);
        EXPECT_EQ(json.at("group"), 0);
        EXPECT_EQ(json.at("mode"), "0600");
        EXPECT_EQ(json.at("service").at("readWrite"), false);
        EXPECT_EQ(jsonFindings(json),
                  "  finding  the service (user system, group system) may not open it; the HAL "
                  "opens it read-write to set it\n"
                  "    fix    chown system system /proc/" +
                          node +
                          "\n"
                          "    fix    chmod 0660 /proc/" +
                          node + "\n");
    }
    // Without it, the panel's default: a booted device's nodes, as the .rc
    // leaves them, in which doctor finds nothing.
    argv = commandFor(TOUCHSCREENCTL_PATH);
    argv.insert(argv.end(), {"-q", "--simulate", "doctor", "--json"});
    RunResult booted = runTool(argv, {});
    EXPECT_EQ(booted.exitCode, 0) << booted.out << booted.err;
    report = nlohmann::json::parse(booted.out);
    EXPECT_TRUE(report.at("usable").get<bool>());
    for (const std::string& node : kNodes) {
        SCOPED_TRACE(node);
        const nlohmann::json& json = jsonNode(report, node);
        EXPECT_EQ(json.at("owner"), 1000);
        EXPECT_EQ(json.at("group"), 1000);
        EXPECT_EQ(json.at("mode"), "0660");
        EXPECT_EQ(jsonFindings(json), "");
    }
}

}  // namespace
