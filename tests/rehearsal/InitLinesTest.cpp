// The reader with which the rehearsal applies the init script's lines: it
// must give what init runs on a trigger, in order, and nothing else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "DeviceFiles.h"
#include "FeatureTable.h"

namespace {

using Commands = std::vector<std::vector<std::string>>;

// Vectors compare element by element, so a swapped pair, a missing line or an extra early-boot
// command fails this as surely as a wrong mode does. The rows' node names are relative, hence the
// slash put before them.
TEST(InitLines, EarlyBootOfTheServiceScriptIsEachNodesChownAndChmodInOrder) {
    Commands commands = rcTriggerCommands(RC_PATH, "early-boot");
    Commands expected;
    for (const auto& row : ::vendor::orvane::hardware::touchscreen::features::kFeatureRows) {
        std::string path = std::string("/") + row.node;
        expected.push_back({"chown", "system", "system", path});
        expected.push_back({"chmod", "0660", path});
    }
    EXPECT_EQ(commands, expected);
}

TEST(InitLines, OnlyTheTriggersSectionsCountAndAServiceEndsOne) {
    char path[] = "/tmp/init-lines-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The unnamed stream is destroyed at the end of this statement, which flushes the text and
    // closes the file before the reader opens it.
    std::ofstream(path) << "on boot\n    chmod 0600 /proc/game_mode\n"
                           "on early-boot\n    # a comment\n    chown system system /proc/a\n\n"
                           "service s /vendor/bin/s\n    user system\n"
                           "on early-boot\n    chmod 0660 /proc/a\n"
                           "on early-boot && property:x=1\n    chmod 0666 /proc/a\n";
    // Both plain early-boot sections contribute, joined in file order. The 0600 belongs to another
    // trigger, "user system" to the service, and the 0666 to a trigger with a property condition,
    // which does not count as early-boot.
    Commands expected = {{"chown", "system", "system", "/proc/a"}, {"chmod", "0660", "/proc/a"}};
    EXPECT_EQ(rcTriggerCommands(path, "early-boot"), expected);
    unlink(path);
}

}  // namespace
