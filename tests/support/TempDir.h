#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

// Makes a fresh directory /tmp/PREFIX-XXXXXX, mode 0700 as mkdtemp makes it;
// its path, or "" when it cannot.
std::string makeTempDir(const std::string& prefix);

// Removes |path| and all it holds; does nothing for "" or a path that is gone.
void removeTree(const std::string& path);

// A fresh temporary directory per test in dir_, removed with all it holds
// afterwards. A subclass's SetUp calls this one within ASSERT_NO_FATAL_FAILURE,
// so that it stops when there is no directory.
class TempDirTest : public ::testing::Test {
  protected:
    explicit TempDirTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override;
    void TearDown() override;

    std::string dir_;

  private:
    const std::string prefix_;
};
