// The touchscreen HAL as the framework reaches it: every instance that the
// device's VINTF manifest declares, obtained through the service manager, so
// that the service, hwbinder, its SELinux domain and the driver's nodes are
// all on the path of each call.
//
// Each test reads its feature's state first and puts it back when it ends,
// however it ends (StateGuard).
//
// Whether the device exposes a feature can only be told from what the
// interface answers: a getter's -2 (getEdgeGridZone's failure text) means
// that the feature's node cannot be read. When another feature of the same
// instance answers, the driver lacks this one node and the feature's tests
// are skipped. When no feature answers, the service cannot reach the driver
// at all (the nodes' owners or SELinux labels, or the service's domain), and
// every test fails.
#include <gtest/gtest.h>
#include <hidl/GtestPrinter.h>
#include <hidl/ServiceManagement.h>
#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

using ::android::sp;
using ::android::hardware::hidl_string;
using ::android::hardware::Return;
using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;

namespace {

constexpr int32_t kUnrecognised = -1;
constexpr int32_t kUnreadable = -2;
// What a getter stands for when the call itself failed; the call fails the test.
constexpr int32_t kNoAnswer = INT32_MIN;
constexpr size_t kZoneReadLimit = 64;
const std::string kZoneFailure = "fail to getEdgeGridZone";
// Zones the round trip sets: the first that differs from the device's own.
const std::string kTestZones[] = {"0,0,0,0", "1,1,1,1"};

// A transport failure (the service died, hwbinder refused the call) fails the
// test instead of aborting it.
template <typename T>
T answerOf(Return<T> ret, const char* method, T fallback) {
    EXPECT_TRUE(ret.isOk()) << method << ": the call failed in transport (the service died?)";
    return ret.withDefault(fallback);
}

// A feature whose getter answers a state 0..highest.
struct StateFeature {
    const char* getter;
    std::function<Return<int32_t>(ITouchscreen&)> get;
    int32_t highest;
    const char* setter;
    // Sets the value that reads back as |state|.
    std::function<Return<bool>(ITouchscreen&, int32_t state)> set;
};

const StateFeature kDoubleGesture = {
        "getDoubleGesture", [](ITouchscreen& hal) { return hal.getDoubleGesture(); }, 1,
        "setDoubleGesture",
        [](ITouchscreen& hal, int32_t state) { return hal.setDoubleGesture(state == 1); }};
const StateFeature kBigPalm = {
        "getBigPalm", [](ITouchscreen& hal) { return hal.getBigPalm(); }, 2, "setBigPalm",
        [](ITouchscreen& hal, int32_t state) { return hal.setBigPalm(state); }};
const StateFeature kEdgeInhibition = {
        "getEdgeInhibition", [](ITouchscreen& hal) { return hal.getEdgeInhibition(); }, 3,
        "setEdgeInhibition",
        [](ITouchscreen& hal, int32_t state) { return hal.setEdgeInhibition(state); }};
// The getter tells an enabled pen from a disabled one, not pen B from pen C,
// so only a disabled pen is set by state: to put it back as found.
const StateFeature kPenMode = {
        "getPenMode", [](ITouchscreen& hal) { return hal.getPenMode(); }, 1, "setPenMode",
        [](ITouchscreen& hal, int32_t /* state */) { return hal.setPenMode(false, 0); }};

const StateFeature* const kStateFeatures[] = {&kDoubleGesture, &kBigPalm, &kEdgeInhibition,
                                              &kPenMode};

int32_t stateOf(ITouchscreen& hal, const StateFeature& feature) {
    return answerOf(feature.get(hal), feature.getter, kNoAnswer);
}

std::string zoneOf(ITouchscreen& hal) {
    std::string zone = kZoneFailure;
    Return<void> ret = hal.getEdgeGridZone(
            [&](const hidl_string& text) { zone = std::string(text.c_str(), text.size()); });
    EXPECT_TRUE(ret.isOk()) << "getEdgeGridZone: the call failed in transport";
    return ret.isOk() ? zone : kZoneFailure;
}

// Puts a feature back as the test found it, however the test ends: when a
// setter took a value, or the feature no longer reads as it did, the saved
// state is set again and must read back.
class StateGuard {
  public:
    StateGuard(std::function<bool()> readsAsFound, std::function<bool()> putBack)
        : mReadsAsFound(std::move(readsAsFound)), mPutBack(std::move(putBack)) {}
    ~StateGuard() {
        if (!mChanged && mReadsAsFound()) return;
        EXPECT_TRUE(mPutBack()) << "could not set the state the test found again";
        EXPECT_TRUE(mReadsAsFound()) << "the feature does not read as the test found it";
    }
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

    // A setter's answer; a value that took changed the device.
    bool took(bool success) {
        mChanged = mChanged || success;
        return success;
    }

  private:
    std::function<bool()> mReadsAsFound;
    std::function<bool()> mPutBack;
    bool mChanged = false;
};

}  // namespace

class TouchscreenHidlTest : public ::testing::TestWithParam<std::string> {
  public:
    void SetUp() override {
        touchscreen = ITouchscreen::getService(GetParam());
        ASSERT_NE(touchscreen, nullptr) << "ITouchscreen/" << GetParam()
                                        << " is declared but the service manager gives none";
    }

  protected:
    // Skips the test when |feature| is not exposed, fails it when no feature
    // of the instance can be read (see the rule at the top).
    void requireExposed(bool unreadable, const char* getter) {
        if (!unreadable) return;
        ASSERT_TRUE(readsAnyFeature())
                << getter << " answered that its node cannot be read, and so does every feature "
                << "of this instance: the service cannot reach the driver's nodes";
        GTEST_SKIP() << getter << " answered that its node cannot be read, while other features "
                     << "answer: the device does not expose this feature";
    }

    bool readsAnyFeature() {
        for (const StateFeature* feature : kStateFeatures) {
            if (stateOf(*touchscreen, *feature) != kUnreadable) return true;
        }
        return zoneOf(*touchscreen) != kZoneFailure;
    }

    // The getter's answer on a healthy device: one of the feature's states.
    void expectState(const StateFeature& feature) {
        int32_t state = stateOf(*touchscreen, feature);
        ASSERT_NO_FATAL_FAILURE(requireExposed(state == kUnreadable, feature.getter));
        if (IsSkipped()) return;
        EXPECT_NE(state, kUnrecognised) << feature.getter << " does not recognise the node's text";
        EXPECT_TRUE(state >= 0 && state <= feature.highest)
                << feature.getter << " answered " << state << ", not a state 0 to "
                << feature.highest;
    }

    // The state before the test changes it, which the test must be able to
    // set again; skips or fails the test when there is none.
    void saveState(const StateFeature& feature, int32_t* saved) {
        *saved = stateOf(*touchscreen, feature);
        ASSERT_NO_FATAL_FAILURE(requireExposed(*saved == kUnreadable, feature.getter));
        if (IsSkipped()) return;
        ASSERT_TRUE(*saved >= 0 && *saved <= feature.highest)
                << feature.getter << " answered " << *saved << " before the test: not a state "
                << "the test could set again, so it changes nothing";
    }

    StateGuard guardFor(const StateFeature& feature, int32_t saved) {
        ITouchscreen& hal = *touchscreen;
        return StateGuard([&hal, &feature, saved] { return stateOf(hal, feature) == saved; },
                          [&hal, &feature, saved] {
                              return answerOf(feature.set(hal, saved), feature.setter, false);
                          });
    }

    // Whether the setter took |value|; |guard| learns of it.
    bool set(const StateFeature& feature, int32_t value, StateGuard* guard) {
        return guard->took(answerOf(feature.set(*touchscreen, value), feature.setter, false));
    }

    // Sets each state of |feature| and reads it back.
    void checkReadsBack(const StateFeature& feature) {
        int32_t saved = 0;
        ASSERT_NO_FATAL_FAILURE(saveState(feature, &saved));
        if (IsSkipped()) return;
        StateGuard guard = guardFor(feature, saved);
        for (int32_t state = 0; state <= feature.highest; ++state) {
            EXPECT_TRUE(set(feature, state, &guard)) << feature.setter << "(" << state << ") failed";
            EXPECT_EQ(stateOf(*touchscreen, feature), state)
                    << feature.getter << " after " << feature.setter << "(" << state << ")";
        }
    }

    // Sets |value|, beyond the feature's states: the driver must refuse it,
    // and the state must stay as it was.
    void checkRefuses(const StateFeature& feature, int32_t value) {
        int32_t saved = 0;
        ASSERT_NO_FATAL_FAILURE(saveState(feature, &saved));
        if (IsSkipped()) return;
        StateGuard guard = guardFor(feature, saved);
        EXPECT_FALSE(set(feature, value, &guard))
                << feature.setter << "(" << value << ") succeeded: the driver must refuse it";
        EXPECT_EQ(stateOf(*touchscreen, feature), saved)
                << feature.getter << " after " << feature.setter << "(" << value << ")";
    }

    sp<ITouchscreen> touchscreen;
};

TEST_P(TouchscreenHidlTest, GetDoubleGestureAnswersAState) {
    expectState(kDoubleGesture);
}

TEST_P(TouchscreenHidlTest, GetBigPalmAnswersAState) {
    expectState(kBigPalm);
}

TEST_P(TouchscreenHidlTest, GetEdgeInhibitionAnswersAState) {
    expectState(kEdgeInhibition);
}

TEST_P(TouchscreenHidlTest, GetPenModeAnswersAState) {
    expectState(kPenMode);
}

TEST_P(TouchscreenHidlTest, GetEdgeGridZoneAnswersAZone) {
    std::string zone = zoneOf(*touchscreen);
    ASSERT_NO_FATAL_FAILURE(requireExposed(zone == kZoneFailure, "getEdgeGridZone"));
    if (IsSkipped()) return;
    EXPECT_LE(zone.size(), kZoneReadLimit);
}

TEST_P(TouchscreenHidlTest, SetDoubleGestureReadsBackOnAndOff) {
    checkReadsBack(kDoubleGesture);
}

TEST_P(TouchscreenHidlTest, SetBigPalmReadsBackEachState) {
    checkReadsBack(kBigPalm);
}

TEST_P(TouchscreenHidlTest, SetBigPalmRefusesAStateBeyondTwo) {
    checkRefuses(kBigPalm, 3);
}

TEST_P(TouchscreenHidlTest, SetEdgeInhibitionReadsBackEachState) {
    checkReadsBack(kEdgeInhibition);
}

TEST_P(TouchscreenHidlTest, SetEdgeInhibitionRefusesAStateBeyondThree) {
    checkRefuses(kEdgeInhibition, 4);
}

TEST_P(TouchscreenHidlTest, SetPenModeReadsBackOffBAndC) {
    int32_t saved = 0;
    ASSERT_NO_FATAL_FAILURE(saveState(kPenMode, &saved));
    if (IsSkipped()) return;
    if (saved != 0) {
        GTEST_SKIP() << "the pen is enabled, and getPenMode cannot tell pen B from pen C: the "
                     << "test could not put it back as it found it";
    }
    StateGuard guard = guardFor(kPenMode, saved);
    struct PenSetting {
        const char* what;
        bool enable;
        int32_t type;
        int32_t reads;
    };
    const PenSetting settings[] = {
            {"off", false, 0, 0}, {"pen B", true, 0, 1}, {"pen C", true, 1, 1}};
    for (const PenSetting& pen : settings) {
        SCOPED_TRACE(pen.what);
        EXPECT_TRUE(guard.took(
                answerOf(touchscreen->setPenMode(pen.enable, pen.type), "setPenMode", false)))
                << "setPenMode(" << pen.enable << ", " << pen.type << ") failed";
        EXPECT_EQ(stateOf(*touchscreen, kPenMode), pen.reads);
    }
}

TEST_P(TouchscreenHidlTest, SetEdgeGridZoneReadsBack) {
    std::string saved = zoneOf(*touchscreen);
    ASSERT_NO_FATAL_FAILURE(requireExposed(saved == kZoneFailure, "getEdgeGridZone"));
    if (IsSkipped()) return;
    // An empty text is a write of nothing, which need not reach the driver;
    // 64 bytes may be the start of a longer zone.
    if (saved.empty() || saved.size() >= kZoneReadLimit) {
        GTEST_SKIP() << "the zone is " << saved.size() << " bytes long: the test could not "
                     << "write it back as it found it (1 to 63 bytes)";
    }
    ITouchscreen& hal = *touchscreen;
    StateGuard guard([&hal, &saved] { return zoneOf(hal) == saved; },
                     [&hal, &saved] {
                         return answerOf(hal.setEdgeGridZone(saved), "setEdgeGridZone", false);
                     });
    const std::string& zone = saved == kTestZones[0] ? kTestZones[1] : kTestZones[0];
    ASSERT_TRUE(guard.took(answerOf(touchscreen->setEdgeGridZone(zone), "setEdgeGridZone", false)))
            << "setEdgeGridZone(\"" << zone << "\") failed";
    EXPECT_EQ(zoneOf(*touchscreen), zone);
}

// A device that declares no instance has nothing to test; GoogleTest 1.10, as
// Android 11 has it, does not know the macro, nor does it need it.
#ifdef GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TouchscreenHidlTest);
#endif
INSTANTIATE_TEST_SUITE_P(
        PerInstance, TouchscreenHidlTest,
        testing::ValuesIn(android::hardware::getAllHalInstanceNames(ITouchscreen::descriptor)),
        android::hardware::PrintInstanceNameToString);
