#pragma once

#include <cstdint>
#include <string>

#include "FeatureTable.h"

namespace touchscreenctl {

// The feature table's interface: the version whose methods are every row's.
using ::vendor::orvane::hardware::touchscreen::features::ITouchscreen;

// The library's feature table's rows, in its order.
using Feature = ::vendor::orvane::hardware::touchscreen::features::FeatureId;

constexpr int kFeatureCount =
        static_cast<int>(::vendor::orvane::hardware::touchscreen::features::kFeatureCount);

constexpr int32_t kCodeUnrecognised = -1;
constexpr int32_t kCodeUnreadable = -2;

// "double-gesture, big-palm, edge-inhibition, pen, edge-grid-zone".
const std::string& featureList();

const char* featureName(Feature feature);
bool featureByName(const std::string& name, Feature* feature);
// What `set FEATURE VALUE` takes for the feature, e.g. "on or off".
const char* valueSyntax(Feature feature);
// The node the library reads and writes, relative to its working directory,
// e.g. "proc/game_mode".
const char* nodePath(Feature feature);
// Whether the HAL's getter reads the node with readInt: a negative number
// then gives kCodeUnreadable without an error line, and a text without
// digits reads as 0.
bool readsInteger(Feature feature);

// A value for one feature, parsed from the command line.
struct Setting {
    Feature feature;
    bool enable = false;  // double-gesture, pen
    int32_t number = 0;   // big-palm, edge-inhibition; the pen type for pen
    std::string text;     // edge-grid-zone
};

// False with a one-line reason in |error| when |value| is not one the
// feature takes. Integers must fit in 32 bits; their range is the driver's.
bool parseSetting(Feature feature, const std::string& value, Setting* setting, std::string* error);

// Applies the setting; true when the HAL reports success.
bool applySetting(ITouchscreen& hal, const Setting& setting);
// How a setting reads in messages, e.g. "pen to c".
std::string describeSetting(const Setting& setting, const std::string& value);

// What the HAL's getter gave for one feature. The zone has code 0, or
// kCodeUnreadable when the HAL logged that its read failed (it then hands
// back its failure text).
struct Reading {
    Feature feature;
    int32_t code = kCodeUnreadable;
    std::string text;  // edge-grid-zone
    bool ok() const { return code >= 0; }
};

// Starts from a cleared HAL failure (clearHalFailure), so that
// lastHalFailure() afterwards says why this read failed.
Reading readFeature(ITouchscreen& hal, Feature feature);
// The code in words: "on", "off", "state 2", "unrecognised", "unreadable".
std::string meaning(const Reading& reading);
// "big-palm: state 2 (code 2)", or for the zone its quoted text.
std::string readingLine(const Reading& reading);
// {"name", "node", "code", "meaning"[, "text"]}.
std::string readingJson(const Reading& reading);

}  // namespace touchscreenctl
