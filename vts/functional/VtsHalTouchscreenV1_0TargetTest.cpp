// The touchscreen HAL as the framework reaches it: every instance that the
// device's VINTF manifest declares, obtained through the service manager, so
// that the service, hwbinder, its SELinux domain and the driver's nodes are
// all on the path of each call. The instance must be remote: one declared
// passthrough would run in this process, past hwbinder and SELinux.
//
// Each test reads its feature's state first and puts it back when it ends,
// however it ends (StateGuard). A call that fails in transport ends the test.
//
// Every feature is required. A getter's -2 (getEdgeGridZone's failure text)
// means that the service cannot read the feature's node, which the interface
// cannot tell from a node the driver lacks: it fails the test with the places
// to look. A device that truly lacks a feature excludes its tests by name
// (the module's exclude-filter, or --gtest_filter).
//
// The refusals (big palm 3, edge inhibition 4, both -1) and the zone's empty
// write that clears it are the reference driver's contract, which a ported
// driver keeps; the .hal leaves the range to the driver.
#include <gtest/gtest.h>
#include <hidl/GtestPrinter.h>
#include <hidl/ServiceManagement.h>
#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>

using ::android::sp;
using ::android::hardware::hidl_string;
using ::android::hardware::Return;
using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;

namespace {

constexpr int32_t kUnrecognised = -1;
constexpr int32_t kUnreadable = -2;
constexpr size_t kZoneReadLimit = 64;
const std::string kZoneFailure = "fail to getEdgeGridZone";
// Zones the round trip sets: the first that differs from the device's own.
const std::string kTestZones[] = {"0,0,0,0", "1,1,1,1"};
// Longer than the getter reads: digits and commas, as a zone is written.
const std::string kLongZone =
        "0,0,1080,2400;0,0,1080,2400;0,0,1080,2400;0,0,1080,2400;0,0,1080,2400;0,0,1080,2400";
// Where a getter's -2 points.
const char kUnreadableCauses[] =
        "the service cannot read its node: the node's owner or mode (the .rc's chown and chmod "
        "lines), its SELinux label (genfs_contexts), or the node missing from the driver; a "
        "device without the feature excludes this test";

const char kManifestFragment[] = "vendor.orvane.hardware.touchscreen@1.0-service.xml";
const char kClientPolicyLine[] = "hal_client_domain(<the caller's domain>, hal_touchscreen)";
const char kInitService[] = "vendor.touchscreen-hal-1-0";
// How long a declared instance may take to register, once per run.
constexpr std::chrono::seconds kServiceWait(10);
constexpr std::chrono::milliseconds kLookAgain(100);

// What to check when a declared instance is not reachable: the service not
// running, not registered, or hidden from this process by SELinux, which the
// caller cannot tell apart.
std::string unreachable(const std::string& instance) {
    return "ITouchscreen/" + instance + " is declared but did not come up within " +
           std::to_string(kServiceWait.count()) + " s: check the service's init state (getprop " +
           "init.svc." + kInitService + "), its line in logcat (-b all | grep touchscreen), its " +
           "SELinux add rule (hal_server_domain(<its domain>, hal_touchscreen); avc: denied { " +
           "add }) and the caller's find rule, " + kClientPolicyLine;
}

// Not getService(), as AOSP's simple VTS tests call: for an instance that
// the manifest declares hwbinder it waits for the service without end, so a
// stopped or crashing service would hang every test until the harness kills
// the binary, with no test failed. A bounded wait instead, and only one for
// an instance that never came up: a later test of it fails at once. One that
// came up is looked for afresh by each test, so that a test after a crash
// gets the service that init restarted, not the dead one's proxy.
sp<ITouchscreen> serviceWithin(const std::string& instance) {
    static std::map<std::string, bool> sCameUp;
    auto looked = sCameUp.find(instance);
    if (looked != sCameUp.end() && !looked->second) return nullptr;
    const auto deadline = std::chrono::steady_clock::now() + kServiceWait;
    sp<ITouchscreen> service = ITouchscreen::tryGetService(instance);
    while (service == nullptr && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kLookAgain);
        service = ITouchscreen::tryGetService(instance);
    }
    sCameUp[instance] = sCameUp[instance] || service != nullptr;
    return service;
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

// The guard's own reads and writes, after the test's: a transport failure
// there can only be reported.
int32_t stateOrUnreadable(ITouchscreen& hal, const StateFeature& feature) {
    Return<int32_t> ret = feature.get(hal);
    EXPECT_TRUE(ret.isOk()) << feature.getter << ": the call failed in transport";
    return ret.withDefault(kUnreadable);
}

std::string zoneOrFailure(ITouchscreen& hal) {
    std::string zone = kZoneFailure;
    Return<void> ret = hal.getEdgeGridZone(
            [&](const hidl_string& text) { zone = std::string(text.c_str(), text.size()); });
    EXPECT_TRUE(ret.isOk()) << "getEdgeGridZone: the call failed in transport";
    return ret.isOk() ? zone : kZoneFailure;
}

bool tookOrFalse(Return<bool> ret, const char* setter) {
    EXPECT_TRUE(ret.isOk()) << setter << ": the call failed in transport";
    return ret.withDefault(false);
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

// A device that ships the HAL declares it and lets its callers find it: with
// no instance the parameterized tests below do not run at all, and the binary
// would pass with nothing tested.
TEST(TouchscreenHalDeclaredTest, AnInstanceIsDeclaredAndReachable) {
    std::vector<std::string> instances =
            android::hardware::getAllHalInstanceNames(ITouchscreen::descriptor);
    ASSERT_FALSE(instances.empty())
            << "no " << ITouchscreen::descriptor << " instance is declared, or this process may "
            << "not find one: look at the manifest fragment " << kManifestFragment
            << " (the service's vintf_fragments; lshal lists what is declared) and at the "
            << "caller's SELinux line " << kClientPolicyLine;
    for (const std::string& instance : instances) {
        EXPECT_NE(serviceWithin(instance), nullptr) << unreachable(instance);
    }
}

class TouchscreenHidlTest : public ::testing::TestWithParam<std::string> {
  public:
    void SetUp() override {
        touchscreen = serviceWithin(GetParam());
        ASSERT_NE(touchscreen, nullptr) << unreachable(GetParam());
        ASSERT_TRUE(touchscreen->isRemote())
                << "ITouchscreen/" << GetParam() << " runs in the test's process: the manifest "
                << "declares it passthrough, past hwbinder and SELinux; declare it hwbinder";
    }

  protected:
    void getState(const StateFeature& feature, int32_t* state) {
        Return<int32_t> ret = feature.get(*touchscreen);
        ASSERT_TRUE(ret.isOk()) << feature.getter << ": the call failed in transport";
        *state = ret;
    }

    void getZone(std::string* zone) {
        Return<void> ret = touchscreen->getEdgeGridZone(
                [&](const hidl_string& text) { *zone = std::string(text.c_str(), text.size()); });
        ASSERT_TRUE(ret.isOk()) << "getEdgeGridZone: the call failed in transport";
    }

    // Whether the setter took |value|; |guard| learns of it.
    void set(const StateFeature& feature, int32_t value, StateGuard* guard, bool* took) {
        Return<bool> ret = feature.set(*touchscreen, value);
        ASSERT_TRUE(ret.isOk()) << feature.setter << ": the call failed in transport";
        *took = guard->took(ret);
    }

    void setZone(const std::string& zone, StateGuard* guard, bool* took) {
        Return<bool> ret = touchscreen->setEdgeGridZone(zone);
        ASSERT_TRUE(ret.isOk()) << "setEdgeGridZone: the call failed in transport";
        *took = guard->took(ret);
    }

    // The getter's answer on a healthy device: one of the feature's states.
    void expectState(const StateFeature& feature) {
        int32_t state = 0;
        ASSERT_NO_FATAL_FAILURE(getState(feature, &state));
        ASSERT_NE(state, kUnreadable) << feature.getter << " answered -2: " << kUnreadableCauses;
        EXPECT_NE(state, kUnrecognised) << feature.getter << " does not recognise the node's text";
        EXPECT_TRUE(state >= 0 && state <= feature.highest)
                << feature.getter << " answered " << state << ", not a state 0 to "
                << feature.highest;
    }

    // The state before the test changes it, which the test must be able to
    // set again; fails the test when there is none.
    void saveState(const StateFeature& feature, int32_t* saved) {
        ASSERT_NO_FATAL_FAILURE(getState(feature, saved));
        ASSERT_NE(*saved, kUnreadable) << feature.getter << " answered -2: " << kUnreadableCauses;
        ASSERT_TRUE(*saved >= 0 && *saved <= feature.highest)
                << feature.getter << " answered " << *saved << " before the test: not a state "
                << "the test could set again, so it changes nothing";
    }

    StateGuard guardFor(const StateFeature& feature, int32_t saved) {
        ITouchscreen& hal = *touchscreen;
        return StateGuard(
                [&hal, &feature, saved] { return stateOrUnreadable(hal, feature) == saved; },
                [&hal, &feature, saved] {
                    return tookOrFalse(feature.set(hal, saved), feature.setter);
                });
    }

    StateGuard zoneGuard(const std::string& saved) {
        ITouchscreen& hal = *touchscreen;
        return StateGuard([&hal, saved] { return zoneOrFailure(hal) == saved; },
                          [&hal, saved] {
                              return tookOrFalse(hal.setEdgeGridZone(saved), "setEdgeGridZone");
                          });
    }

    // Sets each state of |feature| and reads it back.
    void checkReadsBack(const StateFeature& feature) {
        int32_t saved = 0;
        ASSERT_NO_FATAL_FAILURE(saveState(feature, &saved));
        StateGuard guard = guardFor(feature, saved);
        for (int32_t state = 0; state <= feature.highest; ++state) {
            bool took = false;
            ASSERT_NO_FATAL_FAILURE(set(feature, state, &guard, &took));
            EXPECT_TRUE(took) << feature.setter << "(" << state << ") failed";
            int32_t now = 0;
            ASSERT_NO_FATAL_FAILURE(getState(feature, &now));
            EXPECT_EQ(now, state) << feature.getter << " after " << feature.setter << "(" << state
                                  << ")";
        }
    }

    // Sets |value|, outside the feature's states: the driver must refuse it,
    // and the state must stay as it was. A refusal counts only once the
    // feature has taken a valid value in this test (its own state, set
    // again): a node that takes no write at all refuses everything.
    void checkRefuses(const StateFeature& feature, int32_t value) {
        int32_t saved = 0;
        ASSERT_NO_FATAL_FAILURE(saveState(feature, &saved));
        StateGuard guard = guardFor(feature, saved);
        bool took = false;
        ASSERT_NO_FATAL_FAILURE(set(feature, saved, &guard, &took));
        ASSERT_TRUE(took) << feature.setter << "(" << saved << "), the state it had, failed: the "
                          << "node takes no write, so a refusal would prove nothing";
        ASSERT_NO_FATAL_FAILURE(set(feature, value, &guard, &took));
        EXPECT_FALSE(took) << feature.setter << "(" << value
                           << ") succeeded: the driver must refuse it";
        int32_t now = 0;
        ASSERT_NO_FATAL_FAILURE(getState(feature, &now));
        EXPECT_EQ(now, saved) << feature.getter << " after " << feature.setter << "(" << value
                              << ")";
    }

    // The zone before the test, which the test must be able to write back:
    // up to 63 bytes (64 may be the start of a longer zone).
    void saveZone(std::string* saved) {
        ASSERT_NO_FATAL_FAILURE(getZone(saved));
        ASSERT_NE(*saved, kZoneFailure)
                << "getEdgeGridZone gave its failure text: " << kUnreadableCauses;
        if (saved->size() >= kZoneReadLimit) {
            GTEST_SKIP() << "the zone is " << saved->size() << " bytes long: the test could not "
                         << "write it back as it found it (at most 63 bytes)";
        }
    }

    // Sets |zone| and expects |reads| back.
    void checkZone(const std::string& zone, const std::string& reads, StateGuard* guard,
                   const char* why = "") {
        bool took = false;
        ASSERT_NO_FATAL_FAILURE(setZone(zone, guard, &took));
        ASSERT_TRUE(took) << "setEdgeGridZone(\"" << zone << "\") failed";
        std::string now;
        ASSERT_NO_FATAL_FAILURE(getZone(&now));
        EXPECT_EQ(now, reads) << "getEdgeGridZone after setEdgeGridZone(\"" << zone << "\")" << why;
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
    std::string zone;
    ASSERT_NO_FATAL_FAILURE(getZone(&zone));
    ASSERT_NE(zone, kZoneFailure) << "getEdgeGridZone gave its failure text: " << kUnreadableCauses;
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

TEST_P(TouchscreenHidlTest, SetBigPalmRefusesAStateBelowZero) {
    checkRefuses(kBigPalm, -1);
}

TEST_P(TouchscreenHidlTest, SetEdgeInhibitionReadsBackEachState) {
    checkReadsBack(kEdgeInhibition);
}

TEST_P(TouchscreenHidlTest, SetEdgeInhibitionRefusesAStateBeyondThree) {
    checkRefuses(kEdgeInhibition, 4);
}

TEST_P(TouchscreenHidlTest, SetEdgeInhibitionRefusesAStateBelowZero) {
    checkRefuses(kEdgeInhibition, -1);
}

TEST_P(TouchscreenHidlTest, SetPenModeReadsBackOffBAndC) {
    int32_t saved = 0;
    ASSERT_NO_FATAL_FAILURE(saveState(kPenMode, &saved));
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
    // Any type but 1 is pen B.
    const PenSetting settings[] = {{"off", false, 0, 0},
                                   {"pen B", true, 0, 1},
                                   {"pen C", true, 1, 1},
                                   {"type 2, pen B", true, 2, 1}};
    for (const PenSetting& pen : settings) {
        SCOPED_TRACE(pen.what);
        Return<bool> ret = touchscreen->setPenMode(pen.enable, pen.type);
        ASSERT_TRUE(ret.isOk()) << "setPenMode: the call failed in transport";
        EXPECT_TRUE(guard.took(ret))
                << "setPenMode(" << pen.enable << ", " << pen.type << ") failed";
        int32_t now = 0;
        ASSERT_NO_FATAL_FAILURE(getState(kPenMode, &now));
        EXPECT_EQ(now, pen.reads);
    }
}

// From an empty zone, as a driver starts it, the test writes the empty zone
// back with an empty write.
TEST_P(TouchscreenHidlTest, SetEdgeGridZoneReadsBack) {
    std::string saved;
    ASSERT_NO_FATAL_FAILURE(saveZone(&saved));
    if (IsSkipped()) return;
    StateGuard guard = zoneGuard(saved);
    const std::string& zone = saved == kTestZones[0] ? kTestZones[1] : kTestZones[0];
    checkZone(zone, zone, &guard);
}

TEST_P(TouchscreenHidlTest, SetEdgeGridZoneReadsBackTheFirst64Bytes) {
    std::string saved;
    ASSERT_NO_FATAL_FAILURE(saveZone(&saved));
    if (IsSkipped()) return;
    StateGuard guard = zoneGuard(saved);
    checkZone(kLongZone, kLongZone.substr(0, kZoneReadLimit), &guard);
}

// The driver must take an empty write as "clear": it is how a zone is put
// back as a driver starts it.
TEST_P(TouchscreenHidlTest, SetEdgeGridZoneClearsWithAnEmptyWrite) {
    std::string saved;
    ASSERT_NO_FATAL_FAILURE(saveZone(&saved));
    if (IsSkipped()) return;
    StateGuard guard = zoneGuard(saved);
    const std::string& zone = saved == kTestZones[0] ? kTestZones[1] : kTestZones[0];
    ASSERT_NO_FATAL_FAILURE(checkZone(zone, zone, &guard));
    checkZone("", "", &guard, ": the driver must take an empty write as clearing the zone");
}

// GoogleTest 1.10, as Android 11 has it, does not know the macro; a device
// without an instance fails TouchscreenHalDeclaredTest instead.
#ifdef GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TouchscreenHidlTest);
#endif
INSTANTIATE_TEST_SUITE_P(
        PerInstance, TouchscreenHidlTest,
        testing::ValuesIn(android::hardware::getAllHalInstanceNames(ITouchscreen::descriptor)),
        android::hardware::PrintInstanceNameToString);
