#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "PanelFixture.h"
#include "TempDir.h"

// The roots that touchscreenctl's tests run it in.

// Five plain files laid out under dir_/proc as a driver's nodes, each with
// the text it starts with, owned and moded as init's .rc lines leave a
// booted device's (system:system 0660; the chown needs root, as these tests
// run), in a directory every user may enter: no driver behind them, only
// their bytes, as a test rig or a copy of a device's nodes would be. Each
// case spoils what it needs.
class PlainNodesTest : public TempDirTest {
  public:
    explicit PlainNodesTest(std::string prefix = "touchscreenctl-doctor")
        : TempDirTest(std::move(prefix)) {}

    void SetUp() override;

    std::string node(const std::string& name) const { return dir_ + "/proc/" + name; }
    // Replaces node |name| with exactly |text|, then gives it to system with
    // |mode|.
    void writeNode(const std::string& name, const std::string& text, mode_t mode = 0660) const;
};

// The simulated panel, set through touchscreenctl as a user would.
class ToolOnPanelTest : public PanelTest {
  protected:
    // The panel's node texts, in the order of touchpanel::Node.
    std::vector<std::string> texts() const;
    // Every node away from its initial text, so that a restore shows.
    void moveAwayFromTheStart() const;
};
