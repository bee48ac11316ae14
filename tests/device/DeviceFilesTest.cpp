// The device files against the code: every name and path that the init
// script, the SELinux policy and the VINTF fragments give must be the one the
// library, the service and the .hal use.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DeviceFiles.h"
#include "FeatureTable.h"
#include "NodePaths.h"
#include "TempDir.h"

namespace {

namespace impl = ::vendor::orvane::hardware::touchscreen::V1_0::implementation;
namespace features = ::vendor::orvane::hardware::touchscreen::features;
using Values = std::vector<std::string>;

const std::string kSource = SOURCE_DIR;
const std::string kRc = "service/vendor.orvane.hardware.touchscreen@1.0-service.rc";
const std::string kManifest = "service/vendor.orvane.hardware.touchscreen@1.0-service.xml";
const std::string kMatrix = "service/framework_compatibility_matrix.xml";

// The interface's versions, oldest first: the folders under interface/ that
// hold an ITouchscreen.hal.
Values halVersions() {
    Values versions;
    for (const auto& entry : std::filesystem::directory_iterator(kSource + "/interface")) {
        if (std::filesystem::exists(entry.path() / "ITouchscreen.hal")) {
            versions.push_back(entry.path().filename().string());
        }
    }
    std::sort(versions.begin(), versions.end());
    return versions;
}

// The newest version's .hal, whose interface the service serves.
const std::string kHal = "interface/" + halVersions().back() + "/ITouchscreen.hal";
// Where Android.bp installs the service (checked against Soong by the
// Android.bp test), and the instance it registers: the loader's default.
const std::string kServicePath = std::string("/vendor/bin/hw/") + SERVICE_FILE_NAME;
const std::string kInstance = "default";

// The nodes as the service, which runs from /, opens them.
Values nodePaths() {
    Values paths;
    for (const features::FeatureRow& row : features::kFeatureRows) {
        paths.push_back(std::string("/") + *impl::pathVariable(row.id));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// "vendor.orvane.hardware.touchscreen@1.0::ITouchscreen" in its three parts.
struct HalName {
    std::string package;
    std::string version;
    std::string interface;
};

HalName halName(const std::string& fqName) {
    size_t at = fqName.find('@');
    size_t colons = fqName.find("::");
    // Without both separators all three parts stay empty; cutting anyway would let npos + 1 wrap
    // to 0 and yield pieces of the wrong text.
    if (at == std::string::npos || colons == std::string::npos) return {};
    return {fqName.substr(0, at), fqName.substr(at + 1, colons - at - 1), fqName.substr(colons + 2)};
}

// An init "interface" line for every version, as hwservicemanager may ask
// init for any of them.
Values startedFor(const HalName& hal) {
    Values lines;
    for (const std::string& version : halVersions()) {
        lines.push_back(hal.package + "@" + version + "::" + hal.interface + " " + kInstance);
    }
    return lines;
}

// "1.0", or "1.0-1" once there is a 1.1.
std::string versionRange() {
    const Values versions = halVersions();
    if (versions.size() == 1) return versions.front();
    return versions.front() + "-" + versions.back().substr(versions.back().find('.') + 1);
}

// The folders in a folder.
Values subfolders(const std::string& dir) {
    Values names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_directory()) names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One comparison: what |read| finds in |file| must equal |expected|, with the same values in the
// same order. A new check is a new row in agreements(); the test loop needs no change.
struct Agreement {
    std::string what;
    std::string file;  // relative to the source root
    // Called with the source root already joined to |file|, which may name a folder as well as a
    // file.
    std::function<Values(const std::string& path)> read;
    // Has to be in sorted order, because that is how the readers return their values.
    Values expected;
};

std::vector<Agreement> agreements(const HalName& hal) {
    const Values nodes = nodePaths();
    const std::string halPrefix =
            "/*[local-name()='manifest' or local-name()='compatibility-matrix']";
    auto xml = [&](const std::string& query) {
        return [query](const std::string& path) { return xmlValues(path, query); };
    };
    std::vector<Agreement> table = {
            {"nodes the init script chowns", kRc,
             [](const std::string& path) { return rcNodes(path, "chown system system"); }, nodes},
            {"nodes the init script chmods", kRc,
             [](const std::string& path) { return rcNodes(path, "chmod 0660"); }, nodes},
            {"nodes labelled proc_touchscreen", "sepolicy/vendor/genfs_contexts",
             [](const std::string& path) { return genfsProcPaths(path, "proc_touchscreen"); },
             nodes},
            {"program the init script starts", kRc, rcServicePaths, {kServicePath}},
            // hwservicemanager asks init to start the service when a client
            // looks for the instance before it is registered.
            {"interface the service is started for", kRc, rcServiceInterfaces, startedFor(hal)},
            {"class the service starts with",
             kRc,
             [](const std::string& path) { return rcOptionValues(path, "class"); },
             {"hal"}},
            {"program labelled hal_touchscreen_default_exec",
             "sepolicy/vendor/file_contexts",
             [](const std::string& path) {
                 return fileContextsMatches(path, "hal_touchscreen_default_exec", {kServicePath});
             },
             {kServicePath}},
            {"hwservice labelled hal_touchscreen_hwservice",
             "sepolicy/vendor/hwservice_contexts",
             [](const std::string& path) {
                 return hwserviceNames(path, "hal_touchscreen_hwservice");
             },
             {hal.package + "::" + hal.interface}},
            // As every platform HAL's: a process finds it only where its own
            // policy grants that (hal_client_domain).
            {"attributes of hal_touchscreen_hwservice",
             "sepolicy/vendor/hwservice.te",
             [](const std::string& path) {
                 return typeAttributes(path, "hal_touchscreen_hwservice");
             },
             {"hwservice_manager_type", "protected_hwservice"}},
    };
    // The whole policy is the vendor's, the one folder of
    // BOARD_VENDOR_SEPOLICY_DIRS: a generic system image replaces system and
    // system_ext, and with them whatever the HAL would declare or label there.
    table.push_back({"policy folders", "sepolicy", subfolders, {"vendor"}});
    const std::vector<std::pair<std::string, Values>> declarations = {
            {"sepolicy/vendor",
             {"hal_touchscreen", "hal_touchscreen_client", "hal_touchscreen_default",
              "hal_touchscreen_default_exec", "hal_touchscreen_hwservice", "hal_touchscreen_server",
              "proc_touchscreen"}},
    };
    // hwservice_contexts becomes vendor_hwservice_contexts, which
    // hwservicemanager reads beside the platform's (genfs_contexts is policy
    // source, compiled with the folder that holds it).
    const std::vector<std::pair<std::string, Values>> contexts = {
            {"sepolicy/vendor", {"file_contexts", "genfs_contexts", "hwservice_contexts"}},
    };
    for (const auto& [folder, names] : declarations) {
        table.push_back({"names its .te files declare", folder, teDeclarations, names});
        // Every attributes file is read before any .te file: the HAL's
        // attribute there renumbers the attributes that the platform's
        // neverallows generate, and the vendor policy no longer merges.
        table.push_back(
                {"names its attributes file declares", folder, attributesFileDeclarations, {}});
    }
    for (const auto& [folder, files] : contexts) {
        table.push_back({"contexts files", folder, contextsFiles, files});
    }
    const std::vector<std::pair<std::string, std::string>> fragments = {
            {kManifest, "/manifest"}, {kMatrix, "/compatibility-matrix"}};
    for (const auto& [file, root] : fragments) {
        table.push_back({"well-formed XML", file, xmlWellFormed, {"well-formed"}});
        table.push_back({"HAL package", file, xml(root + "/hal/name/text()"), {hal.package}});
        // The matrix takes every minor version from the first on.
        const std::string version = file == kMatrix ? versionRange() : hal.version;
        table.push_back({"HAL version", file, xml(root + "/hal/version/text()"), {version}});
        table.push_back(
                {"HAL interface", file, xml(root + "/hal/interface/name/text()"), {hal.interface}});
        table.push_back(
                {"HAL instance", file, xml(root + "/hal/interface/instance/text()"), {kInstance}});
        table.push_back({"HAL format", file, xml(root + "/hal/@format"), {"hidl"}});
    }
    table.push_back({"manifest type", kManifest, xml("/manifest/@type"), {"device"}});
    table.push_back(
            {"HAL transport", kManifest, xml("/manifest/hal/transport/text()"), {"hwbinder"}});
    table.push_back({"matrix type", kMatrix, xml("/compatibility-matrix/@type"), {"framework"}});
    table.push_back({"HAL optional", kMatrix, xml("/compatibility-matrix/hal/@optional"), {"true"}});
    return table;
}

// Formats values for the failure messages: two values give {"a", "b"} and none gives {}. The text
// is one character long, the brace, only before the first value, which is why that one gets no
// comma.
std::string listed(const Values& values) {
    std::string text = "{";
    for (const std::string& value : values)
        text += (text.size() > 1 ? ", \"" : "\"") + value + "\"";
    return text + "}";
}

TEST(DeviceFilesTest, AgreeWithTheCode) {
    const Values interfaces = halInterfaces(kSource + "/" + kHal);
    // Must stop the test here, because interfaces[0] is read next and an empty list has no such
    // element.
    ASSERT_EQ(interfaces.size(), 1u)
            << kHal << ": expected one interface, found " << listed(interfaces);
    const HalName hal = halName(interfaces[0]);
    // The check in the loop is an EXPECT, so one run reports every row that disagrees.
    for (const Agreement& row : agreements(hal)) {
        SCOPED_TRACE(row.file + ": " + row.what);
        // The reader may add failures of its own for lines it cannot read; the trace above then
        // tells which row asked.
        Values found = row.read(kSource + "/" + row.file);
        EXPECT_EQ(found, row.expected) << row.file << ": expected " << row.what << " "
                                       << listed(row.expected) << ", found " << listed(found);
    }
}

// What a file that cannot include the feature table must say of each row. A
// folder stands for the files in it that end in |suffix|, read as one: every
// version's .hal, every VTS test.
struct RowMention {
    std::string file;  // relative to the source root
    std::function<std::string(const features::FeatureRow& row)> needle;
    std::string suffix = "";
};

std::vector<RowMention> rowMentions() {
    auto node = [](const features::FeatureRow& row) { return std::string(features::nodeName(row)); };
    return {
            {"interface", [](const auto& row) { return std::string(row.methods.getterName) + "("; },
             "/ITouchscreen.hal"},
            {"interface", [](const auto& row) { return std::string(row.methods.setterName) + "("; },
             "/ITouchscreen.hal"},
            {kRc, [&](const auto& row) { return "chown system system /proc/" + node(row) + "\n"; }},
            {kRc, [&](const auto& row) { return "chmod 0660 /proc/" + node(row) + "\n"; }},
            {"sepolicy/vendor/genfs_contexts",
             [&](const auto& row) { return "genfscon proc /" + node(row) + " "; }},
            {"driver/touchscreen_nodes.c",
             [&](const auto& row) { return ".name = \"" + node(row) + "\""; }},
            // A row of the table's own, at the start of a line.
            {"tests/rehearsal/node-cases.txt",
             [&](const auto& row) { return "\n" + node(row) + " "; }},
            {"vts/functional",
             [](const auto& row) { return std::string(row.methods.getterName) + "("; }, ".cpp"},
            {"vts/functional",
             [](const auto& row) { return std::string(row.methods.setterName) + "("; }, ".cpp"},
            // The feature tables of the READMEs: a cell of the row's own.
            {"README.md",
             [](const auto& row) { return "| `" + std::string(row.methods.setterName) + "("; }},
            {"README.md", [](const auto& row) { return "| `" + std::string(row.node) + "` |"; }},
            {"tools/README.md",
             [](const auto& row) { return "| `" + std::string(row.name) + "` "; }},
    };
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file, or the files under the folder that end in |suffix|, one after
// the other.
std::string mentionText(const RowMention& mention) {
    const std::string path = kSource + "/" + mention.file;
    if (mention.suffix.empty()) return fileText(path);
    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        const std::string name = entry.path().string();
        if (name.size() >= mention.suffix.size() &&
            name.compare(name.size() - mention.suffix.size(), mention.suffix.size(),
                         mention.suffix) == 0) {
            text += fileText(name);
        }
    }
    return text;
}

// |text| in double quotes, its line ends shown as \\n.
std::string quotedText(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    return quoted + "\"";
}

// "FILE: no NEEDLE for FEATURE", a line for each row the text leaves out.
std::string missingRows(const RowMention& mention, const std::string& text) {
    std::string missing;
    for (const features::FeatureRow& row : features::kFeatureRows) {
        const std::string needle = mention.needle(row);
        if (text.find(needle) == std::string::npos) {
            missing += mention.file + ": no " + quotedText(needle) + " for " + row.name + "\n";
        }
    }
    return missing;
}

// The files beside the code that no include reaches name every feature of the
// table: a sixth row fails here until each of them has its node or methods.
TEST(DeviceFilesTest, FilesOutsideTheBuildNameEveryFeature) {
    for (const RowMention& mention : rowMentions()) {
        const std::string text = mentionText(mention);
        ASSERT_FALSE(text.empty()) << mention.file << ": cannot be read";
        EXPECT_EQ(missingRows(mention, text), "");
    }
}

// The check itself: a file without one row's node is named, with the node.
TEST(DeviceFilesTest, AFileWithoutANodeIsNamedWithTheNode) {
    const RowMention rc = {kRc,
                           [](const features::FeatureRow& row) {
                               return "chown system system /proc/" +
                                      std::string(features::nodeName(row)) + "\n";
                           },
                           ""};
    std::string text = fileText(kSource + "/" + kRc);
    const std::string line = "    chown system system /proc/panel_direction\n";
    ASSERT_NE(text.find(line), std::string::npos);
    text.erase(text.find(line), line.size());
    EXPECT_EQ(missingRows(rc, text),
              kRc + ": no \"chown system system /proc/panel_direction\\n\" for edge-inhibition\n");
}

// A file's text that |read| must reject, with the message it must give.
struct Malformed {
    const char* text;
    std::function<Values(const std::string& path)> read;
    // The part of the message after the file's path, starting with the line number, as in ":2:
    // expected ...".
    std::string failure;
};

TEST(DeviceFilesTest, MalformedLinesFailWithFileLineAndExpectedForm) {
    const std::string dir = makeTempDir("touchscreen-device-files");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/file";
    const std::vector<Malformed> cases = {
            {"on early-boot\n    chown root system /proc/game_mode\n",
             [](const std::string& p) { return rcNodes(p, "chown system system"); },
             ":2: expected \"chown system system /proc/NODE\""},
            {"    chmod 666 /proc/game_mode\n",
             [](const std::string& p) { return rcNodes(p, "chmod 0660"); },
             ":1: expected \"chmod 0660 /proc/NODE\""},
            {"service touchscreen\n", rcServicePaths, ":1: expected \"service NAME /PATH [ARGS]\""},
            {"# nodes\ngenfscon proc /game_mode proc_touchscreen\n",
             [](const std::string& p) { return genfsProcPaths(p, "proc_touchscreen"); },
             ":2: expected \"genfscon proc /NODE u:object_r:TYPE:s0\""},
            {"/vendor/bin/hw/service\n",
             [](const std::string& p) { return fileContextsMatches(p, "t", {"/x"}); },
             ":1: expected \"/PATH-REGEX u:object_r:TYPE:s0\""},
            {"/(vendor|system/vendor/bin/hw/service u:object_r:t:s0\n",
             [](const std::string& p) { return fileContextsMatches(p, "t", {"/x"}); },
             ":1: expected a POSIX extended regular expression before the label"},
            {"vendor.orvane.hardware.touchscreen::ITouchscreen hal_touchscreen_hwservice\n",
             [](const std::string& p) { return hwserviceNames(p, "t"); },
             ":1: expected \"package::IName u:object_r:TYPE:s0\""},
            {"on early-boot\n    interface vendor.orvane.hardware.touchscreen@1.0::ITouchscreen "
             "default\n",
             rcServiceInterfaces, ":2: expected \"interface\" only in a service block"},
            {"service t /vendor/bin/hw/t\n    interface ITouchscreen default\n",
             rcServiceInterfaces, ":2: expected \"interface package@MAJOR.MINOR::IName INSTANCE\""},
            {"type hal_touchscreen_hwservice hwservice_manager_type;\n",
             [](const std::string& p) { return typeAttributes(p, "t"); },
             ":1: expected \"type TYPE, ATTRIBUTE, ...;\""},
            {"attribute hal_touchscreen\n", policyDeclarations, ":1: expected \"attribute NAME;\""},
            {"# the HAL\nhal_attribute(touch screen);\n", policyDeclarations,
             ":2: expected \"hal_attribute(NAME);\""},
            {"package vendor.orvane.hardware.touchscreen;\n", halInterfaces,
             ":1: expected \"package NAME@MAJOR.MINOR;\""},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the reader opens it. Opening also truncates, so nothing of the previous
        // case remains.
        std::ofstream(path) << c.text;
        // Passes only if the reader raises exactly one non-fatal failure and its message contains
        // this text; silence or a second complaint fails the case.
        EXPECT_NONFATAL_FAILURE(c.read(path), path + c.failure);
    }

    std::ofstream(path) << "<manifest version=\"1.0\">\n    <hal>\n</manifest>\n";
    const Values complaint = xmlWellFormed(path);
    // Guards the access to complaint[0] below.
    ASSERT_EQ(complaint.size(), 1u);
    EXPECT_NE(complaint[0].find(path + ":3: parser error"), std::string::npos) << complaint[0];

    removeTree(dir);
}

}  // namespace
