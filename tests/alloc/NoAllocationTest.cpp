// The node helpers and all ten methods work in fixed buffers on the stack: a
// call makes no heap allocation, on success or failure. liblog's output goes to a
// logger that does nothing, so that only the library's own allocations, and
// liblog's formatting, are in the count.

#include <android/log.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "AllocationCounter.h"
#include "FeatureTable.h"
#include "NodeAccess.h"
#include "NodePaths.h"
#include "TempDir.h"
#include "Touchscreen.h"

using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;

namespace {

void noopLogger(const __android_logger_data* /* data */, const char* /* message */) {}

namespace features = ::vendor::orvane::hardware::touchscreen::features;

// A plain function pointer: calling it allocates nothing, unlike building a
// std::function from a capturing lambda might.
struct Case {
    const char* name;
    void (*call)();
};

Touchscreen* gService = nullptr;
// Made before any count, as a caller hands it in.
const hidl_string* gZone = nullptr;
char gText[21];
// Longer than any small-string buffer, as the failure text is: a copy of
// either into a string would allocate.
constexpr char kNodeText[] = "1,40,40,2360,1,40,40,2360\n";
constexpr char kZoneFailure[] = "fail to getEdgeGridZone";
// Made before any count too; it only measures what it is handed, so a copy
// it took would show.
const Touchscreen::getEdgeGridZone_cb* gZoneCallback = nullptr;
size_t gZoneSize = 0;

// The feature methods' cases come from the rows, so that a feature added
// there is counted here too. A row's setter is given the highest state its
// kind takes (the pen: on, pen C); each call is a plain function, the row's
// place a template argument rather than a capture.
template <size_t kRow>
void callSetter() {
    const features::FeatureRow& row = features::kFeatureRows[kRow];
    switch (row.kind) {
        case features::FeatureKind::kOnOffText:
            row.methods.setSwitch(*gService, true);
            return;
        case features::FeatureKind::kStates:
            row.methods.setState(*gService, row.highest);
            return;
        case features::FeatureKind::kPen:
            row.methods.setPen(*gService, true, 1);
            return;
        case features::FeatureKind::kText:
            row.methods.setText(*gService, *gZone);
            return;
    }
}

template <size_t kRow>
void callGetter() {
    const features::FeatureRow& row = features::kFeatureRows[kRow];
    if (row.kind == features::FeatureKind::kText) {
        row.methods.getText(*gService, *gZoneCallback);
    } else {
        row.methods.getState(*gService);
    }
}

// Each row's setter, then its getter.
template <size_t kMethod>
Case methodCase() {
    constexpr size_t kRow = kMethod / 2;
    const features::FeatureMethods& methods = features::kFeatureRows[kRow].methods;
    if constexpr (kMethod % 2 == 0) {
        return {methods.setterName, callSetter<kRow>};
    } else {
        return {methods.getterName, callGetter<kRow>};
    }
}

template <size_t... kMethods>
std::array<Case, 3 + sizeof...(kMethods)> casesFor(std::index_sequence<kMethods...>) {
    return {{
            {"writeInt", [] { writeInt(GESTURE_PATH, -2147483647 - 1); }},
            {"readInt", [] { readInt(GESTURE_PATH); }},
            {"readChar", [] { readChar(GESTURE_PATH, gText, 20); }},
            methodCase<kMethods>()...,
    }};
}

const auto kCases = casesFor(std::make_index_sequence<2 * features::kFeatureCount>());

// Memcheck puts its own allocator in place of every malloc and operator new in
// the process, ours too, so nothing could be counted under it.
bool underValgrind() {
    const char* preload = getenv("LD_PRELOAD");
    return preload != nullptr && strstr(preload, "vgpreload") != nullptr;
}

uint64_t allocationsOf(void (*call)()) {
    allocs::Counts before = allocs::now();
    call();
    return allocs::now().total() - before.total();
}

class NoAllocationTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        __android_log_set_logger(noopLogger);
        // Whatever liblog sets up on its first line is paid here, outside the counts.
        __android_log_print(ANDROID_LOG_INFO, nullptr, "warm-up %s\n", "line");
        gService = Touchscreen::getInstance();
        gZone = new hidl_string("0,40,40,2360");
        gZoneCallback = new Touchscreen::getEdgeGridZone_cb(
                [](const hidl_string& zone) { gZoneSize = zone.size(); });
    }

    void SetUp() override {
        for (size_t i = 0; i < features::kFeatureCount; ++i) {
            saved_[i] = *pathVariable(features::kFeatureRows[i].id);
        }
        if (underValgrind()) GTEST_SKIP() << "valgrind replaces the counting allocator";
        dir_ = makeTempDir("touchscreen-alloc");
        ASSERT_FALSE(dir_.empty());
        node_ = dir_ + "/node";
        missing_ = dir_ + "/missing";
        FILE* file = fopen(node_.c_str(), "w");
        ASSERT_NE(file, nullptr);
        fputs(kNodeText, file);
        fclose(file);
    }

    void TearDown() override {
        for (size_t i = 0; i < features::kFeatureCount; ++i) {
            *pathVariable(features::kFeatureRows[i].id) = saved_[i];
        }
        unlink(node_.c_str());
        rmdir(dir_.c_str());
    }

    void pointPathsAt(const std::string& path) {
        for (const features::FeatureRow& row : features::kFeatureRows) {
            *pathVariable(row.id) = path.c_str();
        }
    }

    std::string dir_;
    std::string node_;
    std::string missing_;

  private:
    const char* saved_[features::kFeatureCount] = {};
};

// Guards the test itself: a counter that missed allocations would pass any
// call. glibc's internal callers (strdup) and libstdc++'s (std::string) must
// both be seen. The volatile pointer keeps the compiler from eliding a pair of
// allocation and release, as it may.
TEST_F(NoAllocationTest, CounterSeesEveryKindOfAllocation) {
    static void* volatile sBlock;
    EXPECT_GE(allocationsOf([] {
                  sBlock = new int(1);
                  delete static_cast<int*>(sBlock);
              }),
              1u);
    EXPECT_GE(allocationsOf([] {
                  sBlock = malloc(16);
                  free(sBlock);
              }),
              1u);
    EXPECT_GE(allocationsOf([] {
                  sBlock = strdup("a text");
                  free(sBlock);
              }),
              1u);
    EXPECT_GE(allocationsOf([] {
                  std::string text(64, 'x');
                  sBlock = text.data();
              }),
              1u);
}

// The cases name every method of the feature table, so that a feature added
// there cannot go uncounted here.
TEST_F(NoAllocationTest, CasesCoverEveryFeatureMethod) {
    auto hasCase = [](const std::string& name) {
        for (const Case& c : kCases) {
            if (name == c.name) return true;
        }
        return false;
    };
    for (const features::FeatureRow& row : features::kFeatureRows) {
        EXPECT_TRUE(hasCase(row.methods.getterName)) << row.methods.getterName;
        EXPECT_TRUE(hasCase(row.methods.setterName)) << row.methods.setterName;
    }
}

TEST_F(NoAllocationTest, NodeOperationsAllocateNothing) {
    pointPathsAt(node_);
    for (const Case& c : kCases) EXPECT_EQ(allocationsOf(c.call), 0u) << c.name;
    EXPECT_EQ(gZoneSize, strlen(kNodeText)) << "getEdgeGridZone handed over no zone";
}

// The failure paths log error lines with errno; they must not allocate either.
TEST_F(NoAllocationTest, FailedNodeOperationsAllocateNothing) {
    pointPathsAt(missing_);
    for (const Case& c : kCases) EXPECT_EQ(allocationsOf(c.call), 0u) << c.name;
    EXPECT_EQ(gZoneSize, strlen(kZoneFailure)) << "getEdgeGridZone handed over no failure text";
}

}  // namespace
