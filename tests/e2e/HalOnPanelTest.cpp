// All ten methods against the simulated panel, through the kernel's FUSE
// client, with the log captured exactly.
#include <Touchscreen.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "PanelFixture.h"

namespace {

using ::android::sp;
using ::android::hardware::hidl_string;
using ::testing::ElementsAreArray;
using ::touchpanel::FaultPoint;
using ::touchpanel::Node;
using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;
using ::vendor::orvane::hardware::touchscreen::V1_0::implementation::Touchscreen;

// One interface call, its outcome as text ("true", "-2", the zone ...) and
// the log lines it must produce, in order.
struct Call {
    // Names the call with its arguments, such as setBigPalm(7); expectCall puts it in the trace,
    // so that a failing table row can be found.
    std::string label;
    // Kept as a function rather than run at once, because the tables are built in full before
    // their first call; the builders below capture their arguments by value for the same reason.
    std::function<std::string(ITouchscreen&)> run;
    // For a setter this is true or false, for a number getter the decimal code, so one string
    // comparison serves calls of all three return types.
    std::string result;
    std::vector<LogLine> log;
};

// Used both for what the HAL returned and for what a builder expects, so the two sides cannot
// differ in spelling.
std::string text(bool value) {
    return value ? "true" : "false";
}

// The getter hands its text to a callback instead of returning it. The callback copies it into
// zone, since the reference is lent only for the callback's duration.
std::string zoneOf(ITouchscreen& hal) {
    std::string zone;
    hal.getEdgeGridZone([&](const hidl_string& text) { zone = text; });
    return zone;
}

// ok is what the setter must return. It comes last and defaults to true, so only rows that expect
// a refusal or a fault pass false.
Call setBigPalm(int32_t mode, std::vector<LogLine> log, bool ok = true) {
    return {"setBigPalm(" + std::to_string(mode) + ")",
            [mode](ITouchscreen& hal) { return text(hal.setBigPalm(mode)); }, text(ok), log};
}

Call setEdgeInhibition(int32_t direction, std::vector<LogLine> log, bool ok = true) {
    return {"setEdgeInhibition(" + std::to_string(direction) + ")",
            [direction](ITouchscreen& hal) { return text(hal.setEdgeInhibition(direction)); },
            text(ok), log};
}

// The label shows the arguments as passed, not what reaches the node: setPenMode(true, -1) is
// labelled so although its row expects 1,0 to be written.
Call setPenMode(bool enable, int32_t type, std::vector<LogLine> log, bool ok = true) {
    return {"setPenMode(" + text(enable) + ", " + std::to_string(type) + ")",
            [enable, type](ITouchscreen& hal) { return text(hal.setPenMode(enable, type)); },
            text(ok), log};
}

// The label takes at most 16 characters of the zone, which keeps a zone of 100 or more from
// flooding a failure's trace. The call itself sends the whole string.
Call setZone(const std::string& zone, std::vector<LogLine> log, bool ok = true) {
    return {"setEdgeGridZone(" + zone.substr(0, 16) + ")",
            [zone](ITouchscreen& hal) { return text(hal.setEdgeGridZone(zone)); }, text(ok), log};
}

Call setGesture(bool enable, std::vector<LogLine> log, bool ok = true) {
    return {"setDoubleGesture(" + text(enable) + ")",
            [enable](ITouchscreen& hal) { return text(hal.setDoubleGesture(enable)); }, text(ok),
            log};
}

using Getter = ::android::hardware::Return<int32_t> (ITouchscreen::*)();

// Takes a pointer to the interface's method, so one builder serves the four getters that return a
// number. The name is passed beside it, because a member pointer cannot give its own. code may be
// a failure value: the fault table expects -2.
Call getter(Getter method, const std::string& name, int32_t code, std::vector<LogLine> log) {
    return {name,
            [method](ITouchscreen& hal) {
                return std::to_string(static_cast<int32_t>((hal.*method)()));
            },
            std::to_string(code), log};
}

// The getter needs no arguments, so zoneOf itself is the function to run. zone is the text the
// caller must get, which after a failure is a message and not a zone.
Call getZone(const std::string& zone, std::vector<LogLine> log) {
    return {"getEdgeGridZone", zoneOf, zone, log};
}

class HalOnPanelTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked about here before the HAL is fetched. hal_ then stays null, which does no harm,
        // as gtest does not run the test body after either.
        if (IsSkipped() || HasFatalFailure()) return;
        hal_ = Touchscreen::getInstance();
    }

    // Checks the result and then the log. Both are EXPECTs, so a wrong result still shows its log
    // lines and the remaining rows of a table still run.
    void expectCall(const Call& call) {
        SCOPED_TRACE(call.label);
        // The call happens inside this comparison, so it must stay ahead of the log check below.
        EXPECT_EQ(call.run(*hal_), call.result);
        // Matches count, order, level and text: one line too many fails as surely as one missing.
        // A row lists only its own lines, so whatever is logged between two calls would be charged
        // to the second.
        EXPECT_THAT(logcapture::take(), ElementsAreArray(call.log));
    }

    sp<ITouchscreen> hal_;
};

// The HAL ends its line with a newline after the node's text. A node holding "0\n" therefore logs
// two newlines, while the pen's 0,0 has none of its own and logs one.
TEST_F(HalOnPanelTest, FreshPanelReadsAsEverythingOff) {
    expectCall(getter(&ITouchscreen::getDoubleGesture, "getDoubleGesture", 0,
                      {info("success to read proc/gesture_control, value disable\n\n")}));
    expectCall(getter(&ITouchscreen::getBigPalm, "getBigPalm", 0,
                      {info("success to read proc/game_mode, value 0\n\n")}));
    expectCall(getter(&ITouchscreen::getEdgeInhibition, "getEdgeInhibition", 0,
                      {info("success to read proc/panel_direction, value 0\n\n")}));
    expectCall(getter(&ITouchscreen::getPenMode, "getPenMode", 0,
                      {info("success to read proc/support_pen, value 0,0\n")}));
    expectCall(getZone("", {info("success to read proc/edge_grid_zone, value \n")}));
}

// nodeText stands apart from the getter's result because the two differ: setting the gesture
// writes 1, the node then reads enable, and the getter returns 1.
struct RoundTrip {
    Call set;
    Node node;
    std::string nodeText;
    Call get;
};

// Rows run in order on one panel, and nearly all change the node's text, so a setter that wrote
// nothing would show. The exception is pen type -1, which follows a row that already left 1,0;
// there the log line is the evidence. The pen getter reports only the first number, 1 for both 1,1
// and 1,0, and switching the pen off writes 0,0 whatever the type.
TEST_F(HalOnPanelTest, EveryFeatureIsSetAndReadBack) {
    // Longer than the 64 bytes the getter takes, yet short enough for the driver to accept. The
    // setter's log line shows all 100 characters, the getter's only 64.
    const std::string longZone(100, 'z');
    const std::vector<RoundTrip> trips = {
            {setGesture(true, {info("write_int success to write proc/gesture_control, value 1\n")}),
             Node::kGesture, "enable\n",
             getter(&ITouchscreen::getDoubleGesture, "getDoubleGesture", 1,
                    {info("success to read proc/gesture_control, value enable\n\n")})},
            {setGesture(false,
                        {info("write_int success to write proc/gesture_control, value 0\n")}),
             Node::kGesture, "disable\n",
             getter(&ITouchscreen::getDoubleGesture, "getDoubleGesture", 0,
                    {info("success to read proc/gesture_control, value disable\n\n")})},
            {setBigPalm(2, {info("write_int success to write proc/game_mode, value 2\n")}),
             Node::kBigPalm, "2\n",
             getter(&ITouchscreen::getBigPalm, "getBigPalm", 2,
                    {info("success to read proc/game_mode, value 2\n\n")})},
            {setBigPalm(1, {info("write_int success to write proc/game_mode, value 1\n")}),
             Node::kBigPalm, "1\n",
             getter(&ITouchscreen::getBigPalm, "getBigPalm", 1,
                    {info("success to read proc/game_mode, value 1\n\n")})},
            {setEdgeInhibition(
                     3, {info("write_int success to write proc/panel_direction, value 3\n")}),
             Node::kEdgeInhibition, "3\n",
             getter(&ITouchscreen::getEdgeInhibition, "getEdgeInhibition", 3,
                    {info("success to read proc/panel_direction, value 3\n\n")})},
            {setEdgeInhibition(
                     0, {info("write_int success to write proc/panel_direction, value 0\n")}),
             Node::kEdgeInhibition, "0\n",
             getter(&ITouchscreen::getEdgeInhibition, "getEdgeInhibition", 0,
                    {info("success to read proc/panel_direction, value 0\n\n")})},
            {setPenMode(true, 1,
                        {error("Now the pen is C\n"),
                         info("edge_gridzone success to write proc/support_pen, buf 1,1\n")}),
             Node::kPen, "1,1",
             getter(&ITouchscreen::getPenMode, "getPenMode", 1,
                    {info("success to read proc/support_pen, value 1,1\n")})},
            {setPenMode(true, 0,
                        {error("Now the pen is B\n"),
                         info("edge_gridzone success to write proc/support_pen, buf 1,0\n")}),
             Node::kPen, "1,0",
             getter(&ITouchscreen::getPenMode, "getPenMode", 1,
                    {info("success to read proc/support_pen, value 1,0\n")})},
            {setPenMode(true, -1,
                        {error("Now the pen is B\n"),
                         info("edge_gridzone success to write proc/support_pen, buf 1,0\n")}),
             Node::kPen, "1,0",
             getter(&ITouchscreen::getPenMode, "getPenMode", 1,
                    {info("success to read proc/support_pen, value 1,0\n")})},
            {setPenMode(false, 1,
                        {error("Disable the pen\n"),
                         info("edge_gridzone success to write proc/support_pen, buf 0,0\n")}),
             Node::kPen, "0,0",
             getter(&ITouchscreen::getPenMode, "getPenMode", 0,
                    {info("success to read proc/support_pen, value 0,0\n")})},
            {setZone("0,0,100,200\n",
                     {info("edge_gridzone success to write proc/edge_grid_zone, value "
                           "0,0,100,200\n\n")}),
             Node::kGridZone, "0,0,100,200\n",
             getZone("0,0,100,200\n",
                     {info("success to read proc/edge_grid_zone, value 0,0,100,200\n\n")})},
            // The node keeps all of it; the getter takes its first 64 bytes.
            {setZone(longZone, {info("edge_gridzone success to write proc/edge_grid_zone, value " +
                                     longZone + "\n")}),
             Node::kGridZone, longZone,
             getZone(longZone.substr(0, 64), {info("success to read proc/edge_grid_zone, value " +
                                                   longZone.substr(0, 64) + "\n")})},
    };
    for (const RoundTrip& trip : trips) {
        expectCall(trip.set);
        // Asks the panel itself between the set and the get, so that a setter and a getter wrong
        // in the same way cannot hide each other.
        EXPECT_EQ(panel_->text(trip.node), trip.nodeText) << trip.set.label;
        expectCall(trip.get);
    }
}

// Has no expected text: the test compares the node with what it held just before the call.
struct Rejected {
    Call set;
    Node node;
};

// Direction 4 is the first value past the accepted 3, and the INT_MIN and INT_MAX rows try the
// ends of the type. The HAL passes such numbers on unchecked, so the refusal comes from the
// driver's write, as errno 22, which is EINVAL.
TEST_F(HalOnPanelTest, DriverRejectsOutOfRangeWithEinvalAndKeepsTheValue) {
    // One byte over the bound, the shortest zone that is too long.
    const std::string tooLong(touchpanel::kGridZoneBound + 1, 'z');
    const std::vector<Rejected> cases = {
            {setBigPalm(7, {error("write_int failed to write proc/game_mode, errno = 22\n")}, false),
             Node::kBigPalm},
            {setBigPalm(-1, {error("write_int failed to write proc/game_mode, errno = 22\n")}, false),
             Node::kBigPalm},
            {setBigPalm(INT_MAX, {error("write_int failed to write proc/game_mode, errno = 22\n")},
                        false),
             Node::kBigPalm},
            {setEdgeInhibition(
                     4, {error("write_int failed to write proc/panel_direction, errno = 22\n")},
                     false),
             Node::kEdgeInhibition},
            {setEdgeInhibition(
                     INT_MIN,
                     {error("write_int failed to write proc/panel_direction, errno = 22\n")}, false),
             Node::kEdgeInhibition},
            {setZone(tooLong,
                     {error("edge_gridzone failed to write proc/edge_grid_zone, errno = 22\n")},
                     false),
             Node::kGridZone},
    };
    for (const Rejected& rejected : cases) {
        // Must be read before the call, or a value changed by a refused write would be compared
        // with itself.
        std::string before = panel_->text(rejected.node);
        expectCall(rejected.set);
        EXPECT_EQ(panel_->text(rejected.node), before) << rejected.set.label;
    }
}

struct Injected {
    Node node;
    FaultPoint point;
    // The errno the fault is to give. The kAbsent rows pass 0, and their open fails with 2,
    // ENOENT, as for any missing file.
    int err;
    Call call;
};

// The getters return -2 whether the open or the read failed, so only the log line tells the step
// and the cause: EACCES at open logs 13, EIO at read logs 5.
TEST_F(HalOnPanelTest, InjectedFaultsShowTheirErrnoInTheFailingStepsLine) {
    // What the zone getter hands its caller in place of a zone, for a failed open and a failed
    // read alike; it has no number to return.
    const std::string failure = "fail to getEdgeGridZone";
    const std::vector<Injected> cases = {
            {Node::kGesture, FaultPoint::kAbsent, 0,
             setGesture(true, {error("write_int failed to open proc/gesture_control, errno = 2\n")},
                        false)},
            {Node::kGesture, FaultPoint::kAbsent, 0,
             getter(&ITouchscreen::getDoubleGesture, "getDoubleGesture", -2,
                    {error("failed to open proc/gesture_control, errno = 2\n")})},
            {Node::kGesture, FaultPoint::kRead, EIO,
             getter(&ITouchscreen::getDoubleGesture, "getDoubleGesture", -2,
                    {error("failed to read proc/gesture_control, errno = 5\n")})},
            {Node::kBigPalm, FaultPoint::kOpen, EACCES,
             setBigPalm(1, {error("write_int failed to open proc/game_mode, errno = 13\n")}, false)},
            {Node::kBigPalm, FaultPoint::kRead, EIO,
             getter(&ITouchscreen::getBigPalm, "getBigPalm", -2,
                    {error("failed to read proc/game_mode, errno = 5\n")})},
            {Node::kEdgeInhibition, FaultPoint::kWrite, EIO,
             setEdgeInhibition(
                     2, {error("write_int failed to write proc/panel_direction, errno = 5\n")},
                     false)},
            {Node::kEdgeInhibition, FaultPoint::kOpen, EPERM,
             getter(&ITouchscreen::getEdgeInhibition, "getEdgeInhibition", -2,
                    {error("failed to open proc/panel_direction, errno = 1\n")})},
            // The notice comes only once the node is open.
            {Node::kPen, FaultPoint::kAbsent, 0,
             setPenMode(true, 1,
                        {error("edge_gridzone failed to open proc/support_pen, errno = 2\n")},
                        false)},
            {Node::kPen, FaultPoint::kWrite, EBUSY,
             setPenMode(true, 1,
                        {error("Now the pen is C\n"),
                         error("edge_gridzone failed to write proc/support_pen, errno = 16\n")},
                        false)},
            {Node::kPen, FaultPoint::kRead, EIO,
             getter(&ITouchscreen::getPenMode, "getPenMode", -2,
                    {error("failed to read proc/support_pen, errno = 5\n")})},
            {Node::kGridZone, FaultPoint::kOpen, EACCES,
             setZone("1,2",
                     {error("edge_gridzone failed to open proc/edge_grid_zone, errno = 13\n")},
                     false)},
            {Node::kGridZone, FaultPoint::kWrite, ENOSPC,
             setZone("1,2",
                     {error("edge_gridzone failed to write proc/edge_grid_zone, errno = 28\n")},
                     false)},
            {Node::kGridZone, FaultPoint::kRead, EIO,
             getZone(failure, {error("failed to read proc/edge_grid_zone, errno = 5\n")})},
            {Node::kGridZone, FaultPoint::kAbsent, 0,
             getZone(failure, {error("failed to open proc/edge_grid_zone, errno = 2\n")})},
    };
    for (const Injected& injected : cases) {
        // Rows must not inherit a fault. If the gesture node were still absent in its kRead row,
        // the open would fail with 2 before the read could give 5.
        panel_->clearFaults();
        panel_->setFault(injected.node, injected.point, injected.err);
        expectCall(injected.call);
        // No setter in the table succeeds, so the node must still hold its first text. The panel
        // is asked while the fault is still set, which works even for an absent node because this
        // does not go through the HAL.
        EXPECT_EQ(panel_->text(injected.node), touchpanel::initialText(injected.node))
                << injected.call.label;
    }
}

// Calls the HAL directly, so only results are checked here, not log lines.
TEST_F(HalOnPanelTest, NodeServesAgainOnceItsFaultIsCleared) {
    // Sets 2 because a fresh panel reads 0: the last check then also shows that the value outlived
    // the fault. It is an ASSERT since without the 2 that check would mean nothing.
    ASSERT_TRUE(hal_->setBigPalm(2));
    panel_->setFault(Node::kBigPalm, FaultPoint::kAbsent);
    EXPECT_EQ(hal_->getBigPalm(), -2);
    panel_->clearFaults();
    // The same HAL object is used throughout, so an earlier failed open must not keep it from
    // reaching the node again.
    EXPECT_EQ(hal_->getBigPalm(), 2);
}

}  // namespace
