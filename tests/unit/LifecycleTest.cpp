#include <gtest/gtest.h>
#include <utils/StrongPointer.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "Touchscreen.h"

using ::android::sp;
using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;
using ::vendor::orvane::hardware::touchscreen::V1_0::implementation::Touchscreen;

namespace {

// Allocations through the ordinary allocator while gCounting is set.
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};

// The number of allocations that |call| makes.
template <typename F>
int allocationsOf(F call) {
    gAllocations = 0;
    gCounting = true;
    call();
    gCounting = false;
    return gAllocations;
}

}  // namespace

void* operator new(size_t size) {
    if (gCounting) ++gAllocations;
    void* p = malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void operator delete(void* p) noexcept {
    free(p);
}

void operator delete(void* p, size_t) noexcept {
    free(p);
}

namespace {

class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Touchscreen::sInstance, nullptr) << "an earlier test left an instance alive";
    }
    void TearDown() override { EXPECT_EQ(Touchscreen::sInstance, nullptr); }
};

TEST_F(LifecycleTest, GetInstanceAllocatesOnceAndThenReturnsTheSameObject) {
    Touchscreen* first = nullptr;
    Touchscreen* second = nullptr;
    EXPECT_GT(allocationsOf([&] { first = Touchscreen::getInstance(); }), 0);
    EXPECT_EQ(allocationsOf([&] { second = Touchscreen::getInstance(); }), 0);
    sp<Touchscreen> held = first;
    EXPECT_EQ(first, second);
    EXPECT_EQ(Touchscreen::sInstance, first);
}

TEST_F(LifecycleTest, FetchAlwaysMakesANewInstanceThatGetInstanceThenReturns) {
    sp<ITouchscreen> first = ::HIDL_FETCH_ITouchscreen("default");
    sp<ITouchscreen> second =
            ::vendor::orvane::hardware::touchscreen::V1_0::implementation::HIDL_FETCH_ITouchscreen(
                    "ignored");
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(static_cast<ITouchscreen*>(Touchscreen::sInstance), second.get());
    Touchscreen* instance = nullptr;
    EXPECT_EQ(allocationsOf([&] { instance = Touchscreen::getInstance(); }), 0);
    EXPECT_EQ(static_cast<ITouchscreen*>(instance), second.get());
    EXPECT_FALSE(first->isRemote());
}

TEST_F(LifecycleTest, DirectConstructionBecomesTheInstance) {
    sp<Touchscreen> direct = new Touchscreen();
    EXPECT_EQ(Touchscreen::sInstance, direct.get());
    EXPECT_EQ(Touchscreen::getInstance(), direct.get());
}

TEST_F(LifecycleTest, ADestroyedInstanceIsNeverHandedOut) {
    { sp<Touchscreen> held = Touchscreen::getInstance(); }
    EXPECT_EQ(Touchscreen::sInstance, nullptr);
    sp<Touchscreen> fresh;
    // A new object, even if the allocator hands out the old address again.
    EXPECT_GT(allocationsOf([&] { fresh = Touchscreen::getInstance(); }), 0);
    EXPECT_EQ(Touchscreen::sInstance, fresh.get());
}

TEST_F(LifecycleTest, DestroyingAnOlderInstanceKeepsTheNewerOne) {
    sp<ITouchscreen> older = ::HIDL_FETCH_ITouchscreen("default");
    sp<ITouchscreen> newer = ::HIDL_FETCH_ITouchscreen("default");
    older.clear();
    EXPECT_EQ(static_cast<ITouchscreen*>(Touchscreen::sInstance), newer.get());
    newer.clear();
}

}  // namespace
