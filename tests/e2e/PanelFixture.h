#pragma once

#include <SimulatedPanel.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PanelProcess.h"
#include "TempDir.h"

// Whether FUSE can be used here; when not, a test must fail under CI (CI set
// to "true") and may be skipped elsewhere.
#define REQUIRE_FUSE()                                                     \
    do {                                                                   \
        std::string problem = ::touchpanel::SimulatedPanel::fuseProblem(); \
        if (!problem.empty()) {                                            \
            if (::panelfixture::inCi()) FAIL() << problem;                 \
            GTEST_SKIP() << problem;                                       \
        }                                                                  \
    } while (0)

namespace panelfixture {

bool inCi();

}  // namespace panelfixture

// A fault for a row of a table of cases. Made by a call, not braced within
// the row: GCC 12 at -O3 takes the text of a Fault braced there for maybe
// uninitialised, and warnings fail the build.
touchpanel::Fault tableFault(touchpanel::Node node, touchpanel::FaultPoint point, int err = 0,
                             const std::string& text = "");

// A simulated panel mounted at dir_/proc by a process of its own, with this
// process working in dir_ so that the library's own relative paths reach it,
// as on a device from /. The captured log is cleared once the panel runs.
class PanelTest : public TempDirTest {
  protected:
    PanelTest() : TempDirTest("touchscreen-e2e") {}

    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<PanelProcess> panel_;

  private:
    std::string savedCwd_;
    int openFds_ = -1;
};
