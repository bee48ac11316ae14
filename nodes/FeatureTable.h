#pragma once

#include <hidl/HidlSupport.h>
#include <hidl/Status.h>
#include <utils/StrongPointer.h>
#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "NodeAccess.h"

// What a feature is, once: its name, its node, what its methods take and
// give, and the texts the driver's contract gives its node. Everything beside
// the library derives from these rows (the tool, the simulated panel, the
// benchmarks, the tests), and the files that cannot include it are held to it
// by the device-file tests. Header only, with no storage of its own: the tool
// and the panel, which do not link the library, use it as well.
namespace vendor::orvane::hardware::touchscreen::features {

using ::android::hardware::hidl_string;
using ::android::hardware::Return;
using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;

// What the library's factory, HIDL_FETCH_ITouchscreen, makes: the
// interface's first version, whatever later one the object implements.
using FactoryInterface = ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;

// The factory's object as the table's interface; null when it does not
// implement that version.
inline ::android::sp<ITouchscreen> asTableInterface(FactoryInterface* made) {
    return made;
}

// A row's index in kFeatureRows; touchscreenctl's Feature.
enum class FeatureId { kDoubleGesture, kBigPalm, kEdgeInhibition, kPen, kEdgeGridZone };

enum class FeatureKind {
    // Set with a bool, written "1\n" or "0\n"; the node answers a word.
    kOnOffText,
    // Set with an int32, written "%d\n"; the node reads a number, 0 to highest.
    kStates,
    // Set with (enable, type), written "0,0", "1,0" or "1,1"; reads 1 or 0.
    kPen,
    // Passed through unchanged; read back as its first readLimit bytes.
    kText,
};

// What a getter reads of its node: readInt's 20 bytes for every state (the
// gesture's words too), 64 for the zone.
constexpr int32_t kStateReadLimit = V1_0::implementation::kReadIntLimit;
constexpr int32_t kZoneReadLimit = 64;

// The methods a feature goes through, as calls on any ITouchscreen: the
// object itself, or a proxy to the service. Only those of its kind are set.
struct FeatureMethods {
    const char* getterName;
    const char* setterName;
    Return<int32_t> (*getState)(ITouchscreen& hal);                        // all but kText
    Return<bool> (*setSwitch)(ITouchscreen& hal, bool enable);             // kOnOffText
    Return<bool> (*setState)(ITouchscreen& hal, int32_t state);            // kStates
    Return<bool> (*setPen)(ITouchscreen& hal, bool enable, int32_t type);  // kPen
    Return<bool> (*setText)(ITouchscreen& hal, const hidl_string& text);   // kText
    Return<void> (*getText)(ITouchscreen& hal, const ITouchscreen::getEdgeGridZone_cb& cb);  // kText
};

constexpr FeatureMethods switchMethods(const char* getterName, const char* setterName,
                                       Return<int32_t> (*get)(ITouchscreen&),
                                       Return<bool> (*set)(ITouchscreen&, bool)) {
    return {getterName, setterName, get, set, nullptr, nullptr, nullptr, nullptr};
}

constexpr FeatureMethods stateMethods(const char* getterName, const char* setterName,
                                      Return<int32_t> (*get)(ITouchscreen&),
                                      Return<bool> (*set)(ITouchscreen&, int32_t)) {
    return {getterName, setterName, get, nullptr, set, nullptr, nullptr, nullptr};
}

constexpr FeatureMethods penMethods(const char* getterName, const char* setterName,
                                    Return<int32_t> (*get)(ITouchscreen&),
                                    Return<bool> (*set)(ITouchscreen&, bool, int32_t)) {
    return {getterName, setterName, get, nullptr, nullptr, set, nullptr, nullptr};
}

constexpr FeatureMethods textMethods(const char* getterName, const char* setterName,
                                     Return<void> (*get)(ITouchscreen&,
                                                         const ITouchscreen::getEdgeGridZone_cb&),
                                     Return<bool> (*set)(ITouchscreen&, const hidl_string&)) {
    return {getterName, setterName, nullptr, nullptr, nullptr, nullptr, set, get};
}

// The texts the driver's contract gives the node.
struct NodeTexts {
    const char* initial;  // what it reads before anything is written
    const char* on;       // kOnOffText: what it reads once set, and once cleared
    const char* off;
};

struct FeatureRow {
    FeatureId id;
    const char* name;  // as touchscreenctl spells it
    // The shipped value of the feature's path variable (pathVariable() in
    // NodePaths.h), which the library reads at each call: relative, so that
    // it resolves against the host's working directory.
    const char* node;
    // That variable's name in the implementation namespace, by which a host
    // that loads the library (touchscreenctl) finds it.
    const char* variable;
    FeatureKind kind;
    int32_t highest;    // the getter's highest code for a recognised state
    int32_t readLimit;  // how much of the node the getter reads
    FeatureMethods methods;
    NodeTexts texts;
};

constexpr FeatureRow kFeatureRows[] = {
        {FeatureId::kDoubleGesture,
         "double-gesture",
         "proc/gesture_control",
         "GESTURE_PATH",
         FeatureKind::kOnOffText,
         1,
         kStateReadLimit,
         switchMethods(
                 "getDoubleGesture", "setDoubleGesture",
                 [](ITouchscreen& hal) { return hal.getDoubleGesture(); },
                 [](ITouchscreen& hal, bool enable) { return hal.setDoubleGesture(enable); }),
         {"disable\n", "enable\n", "disable\n"}},
        {FeatureId::kBigPalm,
         "big-palm",
         "proc/game_mode",
         "BIGPALM_PATH",
         FeatureKind::kStates,
         2,
         kStateReadLimit,
         stateMethods(
                 "getBigPalm", "setBigPalm", [](ITouchscreen& hal) { return hal.getBigPalm(); },
                 [](ITouchscreen& hal, int32_t mode) { return hal.setBigPalm(mode); }),
         {"0\n", nullptr, nullptr}},
        {FeatureId::kEdgeInhibition,
         "edge-inhibition",
         "proc/panel_direction",
         "EDGE_INHIBITION_PATH",
         FeatureKind::kStates,
         3,
         kStateReadLimit,
         stateMethods(
                 "getEdgeInhibition", "setEdgeInhibition",
                 [](ITouchscreen& hal) { return hal.getEdgeInhibition(); },
                 [](ITouchscreen& hal, int32_t direction) {
                     return hal.setEdgeInhibition(direction);
                 }),
         {"0\n", nullptr, nullptr}},
        {FeatureId::kPen,
         "pen",
         "proc/support_pen",
         "PENMODE_PATH",
         FeatureKind::kPen,
         1,
         kStateReadLimit,
         penMethods(
                 "getPenMode", "setPenMode", [](ITouchscreen& hal) { return hal.getPenMode(); },
                 [](ITouchscreen& hal, bool enable, int32_t type) {
                     return hal.setPenMode(enable, type);
                 }),
         {"0,0", nullptr, nullptr}},
        {FeatureId::kEdgeGridZone,
         "edge-grid-zone",
         "proc/edge_grid_zone",
         "EDGE_GRIDZONE_PATH",
         FeatureKind::kText,
         0,
         kZoneReadLimit,
         textMethods(
                 "getEdgeGridZone", "setEdgeGridZone",
                 [](ITouchscreen& hal, const ITouchscreen::getEdgeGridZone_cb& cb) {
                     return hal.getEdgeGridZone(cb);
                 },
                 [](ITouchscreen& hal, const hidl_string& zone) {
                     return hal.setEdgeGridZone(zone);
                 }),
         {"", nullptr, nullptr}},
};

constexpr size_t kFeatureCount = sizeof(kFeatureRows) / sizeof(kFeatureRows[0]);

constexpr bool rowsInIdOrder() {
    for (size_t i = 0; i < kFeatureCount; ++i) {
        if (static_cast<size_t>(kFeatureRows[i].id) != i) return false;
    }
    return true;
}
static_assert(rowsInIdOrder(), "each row sits at its FeatureId");

constexpr const FeatureRow& featureRow(FeatureId id) noexcept {
    return kFeatureRows[static_cast<size_t>(id)];
}

// The path variable's exported (mangled) name, which dlsym() takes.
inline std::string pathVariableSymbol(const FeatureRow& row) {
    return "_ZN6vendor6orvane8hardware11touchscreen4V1_014implementation" +
           std::to_string(strlen(row.variable)) + row.variable + "E";
}

// The node's file name, e.g. "game_mode" for "proc/game_mode".
constexpr const char* nodeName(const FeatureRow& row) noexcept {
    const char* name = row.node;
    for (const char* c = row.node; *c != '\0'; ++c) {
        if (*c == '/') name = c + 1;
    }
    return name;
}

}  // namespace vendor::orvane::hardware::touchscreen::features
