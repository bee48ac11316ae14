#pragma once

#include <gtest/gtest.h>

#include <string>

#include "FeatureTable.h"
#include "TempDir.h"

// A fresh temporary directory per test, with the library's path variables
// pointed at files in it and restored afterwards. Fails the test when any
// file descriptor opened during it is still open at the end.
class NodeDirTest : public TempDirTest {
  protected:
    NodeDirTest() : TempDirTest("touchscreen-test") {}

    void SetUp() override;
    void TearDown() override;

    // The full path of node |name| in the directory (which need not exist).
    std::string node(const std::string& name) const;
    // Creates or replaces node |name| with exactly |content|.
    std::string writeNode(const std::string& name, const std::string& content) const;
    // The exact bytes of node |name|.
    std::string readNode(const std::string& name) const;

  private:
    const char* saved_[::vendor::orvane::hardware::touchscreen::features::kFeatureCount] = {};
    std::string paths_[::vendor::orvane::hardware::touchscreen::features::kFeatureCount];
    int openFds_ = 0;
};

// The number of descriptors this process has open.
int openFdCount();
// Those of them that name a file or directory, leaving out sockets, pipes
// and anonymous inodes: what a node operation could leak. A mounted panel's
// libfuse keeps plumbing of those kinds whose number may change meanwhile.
int openFileFdCount();
// The descriptors, a line each: "fd -> what it names".
std::string openFdList();
