#pragma once

#include <string>
#include <utility>

#include "TempDir.h"

// A test of programs started on FUSE that must leave nothing behind: a
// fresh directory in dir_ for them to work in, and marker_, an environment
// entry ("NAME=dir_") that every process started for the test is given and
// passes on, so that noneLeft finds any of them still running, whoever its
// parent now is.
class MarkedRunTest : public TempDirTest {
  protected:
    // |markerName| ends in "=".
    MarkedRunTest(std::string prefix, std::string markerName)
        : TempDirTest(std::move(prefix)), markerName_(std::move(markerName)) {}

    void SetUp() override;

    std::string marker_;

  private:
    const std::string markerName_;
};
