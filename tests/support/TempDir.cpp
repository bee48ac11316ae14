/*
 * Makes and removes the temporary directories that tests work in, reporting a failed creation as
 * an empty path.
 */
#include "TempDir.h"

#include <stdlib.h>

#include <filesystem>
#include <vector>

std::string makeTempDir(const std::string& prefix) {
    std::string path = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer with its own terminating
    // zero.
    std::vector<char> tmpl(path.begin(), path.end());
    tmpl.push_back('\0');
    return mkdtemp(tmpl.data()) != nullptr ? tmpl.data() : "";
}

void removeTree(const std::string& path) {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void TempDirTest::SetUp() {
    dir_ = makeTempDir(prefix_);
    ASSERT_FALSE(dir_.empty()) << "cannot make a directory under /tmp";
}

void TempDirTest::TearDown() {
    removeTree(dir_);
    dir_.clear();
}
