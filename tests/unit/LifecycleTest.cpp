/*
 * Checks which object Touchscreen::sInstance names as instances come and go. Constructing one,
 * directly or through a fetch, makes it the instance; getInstance() returns that one and
 * constructs one only when there is none; destruction resets the pointer if it still names the
 * dying object. sInstance holds no reference, so the tests keep their objects alive through their
 * own sp.
 */
#include <gtest/gtest.h>
#include <utils/StrongPointer.h>

#include "Touchscreen.h"

using ::android::sp;
using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;
using ::vendor::orvane::hardware::touchscreen::V1_0::implementation::Touchscreen;

namespace {

class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Touchscreen::sInstance, nullptr) << "an earlier test left an instance alive";
    }
    // The test body's sp locals are gone by now, so a pointer that is not null means a leaked
    // reference or a destructor that did not reset it.
    void TearDown() override { EXPECT_EQ(Touchscreen::sInstance, nullptr); }
};

TEST_F(LifecycleTest, GetInstanceAllocatesOnceAndThenReturnsTheSameObject) {
    sp<Touchscreen> first = Touchscreen::getInstance();
    sp<Touchscreen> second = Touchscreen::getInstance();
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(Touchscreen::sInstance, first.get());
}

TEST_F(LifecycleTest, FetchAlwaysMakesANewInstanceThatGetInstanceThenReturns) {
    sp<ITouchscreen> first = ::HIDL_FETCH_ITouchscreen("default");
    sp<ITouchscreen> second =
            ::vendor::orvane::hardware::touchscreen::V1_0::implementation::HIDL_FETCH_ITouchscreen(
                    "ignored");
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(static_cast<ITouchscreen*>(Touchscreen::sInstance), second.get());
    EXPECT_EQ(static_cast<ITouchscreen*>(Touchscreen::getInstance()), second.get());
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
    // May get the address of the freed object, so it is compared with sInstance and not with the
    // old pointer.
    sp<Touchscreen> fresh = Touchscreen::getInstance();
    EXPECT_EQ(Touchscreen::sInstance, fresh.get());
    // A live object: under AddressSanitizer a call on a freed one fails here.
    EXPECT_FALSE(fresh->isRemote());
}

TEST_F(LifecycleTest, DestroyingAnOlderInstanceKeepsTheNewerOne) {
    sp<ITouchscreen> older = ::HIDL_FETCH_ITouchscreen("default");
    sp<ITouchscreen> newer = ::HIDL_FETCH_ITouchscreen("default");
    // Destroys the older object while sInstance names the newer: an unconditional reset would
    // leave null here.
    older.clear();
    EXPECT_EQ(static_cast<ITouchscreen*>(Touchscreen::sInstance), newer.get());
    newer.clear();
}

}  // namespace
