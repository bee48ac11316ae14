/*
 * Gives each test its own set of node files and checks that it closes what it opens. Setup saves
 * each library path variable, points it at a file in the fresh directory, clears the captured log
 * and counts descriptors. Teardown compares that count, puts the old pointers back and then
 * removes the directory. The descriptor functions work from /proc/self/fd, where each entry is a
 * link named by its number.
 */
#include "NodeDir.h"

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "LogCapture.h"
#include "NodePaths.h"

using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;

namespace features = ::vendor::orvane::hardware::touchscreen::features;

int openFdCount() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (dirent* entry = readdir(dir)) {
        // Skips "." and "..", which are not descriptors.
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
    return count - 1;  // the directory stream's own descriptor
}

int openFileFdCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code err;
        std::string target = std::filesystem::read_symlink(entry.path(), err).string();
        // Sockets and pipes read as "socket:[N]" or "pipe:[N]", so a leading slash picks out real
        // paths.
        if (!err && !target.empty() && target[0] == '/') ++count;
    }
    return count - 1;  // the iterator's own descriptor
}

std::string openFdList() {
    std::string list;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code err;
        std::filesystem::path target = std::filesystem::read_symlink(entry.path(), err);
        list += entry.path().filename().string() + " -> " + (err ? "?" : target.string()) + "\n";
    }
    return list;
}

void NodeDirTest::SetUp() {
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    for (size_t i = 0; i < features::kFeatureCount; ++i) {
        const features::FeatureRow& row = features::kFeatureRows[i];
        saved_[i] = *pathVariable(row.id);
        // The variable will point into this string, so paths_[i] must not change until teardown.
        paths_[i] = node(features::nodeName(row));
        *pathVariable(row.id) = paths_[i].c_str();
    }
    logcapture::clear();
    openFds_ = openFdCount();
}

void NodeDirTest::TearDown() {
    // An EXPECT, not an ASSERT, so that the variables are restored even after a leak.
    EXPECT_EQ(openFdCount(), openFds_) << "a descriptor was left open";
    for (size_t i = 0; i < features::kFeatureCount; ++i) {
        *pathVariable(features::kFeatureRows[i].id) = saved_[i];
    }
    TempDirTest::TearDown();
}

std::string NodeDirTest::node(const std::string& name) const {
    return dir_ + "/" + name;
}

std::string NodeDirTest::writeNode(const std::string& name, const std::string& content) const {
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the caller gets the path.
    std::ofstream(node(name), std::ios::binary | std::ios::trunc) << content;
    return node(name);
}

std::string NodeDirTest::readNode(const std::string& name) const {
    std::ifstream in(node(name), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}
