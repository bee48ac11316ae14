#pragma once

#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

#include <cstdint>
#include <string>

namespace touchscreenctl {

using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;

enum class Feature { kDoubleGesture, kBigPalm, kEdgeInhibition, kPen, kEdgeGridZone };

constexpr int kFeatureCount = 5;

// "double-gesture, big-palm, edge-inhibition, pen, edge-grid-zone".
extern const char kFeatureList[];

const char* featureName(Feature feature);
bool featureByName(const std::string& name, Feature* feature);
// What `set FEATURE VALUE` takes for the feature, e.g. "on or off".
const char* valueSyntax(Feature feature);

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
// Reads the feature and prints one line "FEATURE: WORDS (code N)"; false
// when the HAL reports a failure.
bool printFeature(ITouchscreen& hal, Feature feature);
// How a setting reads in messages, e.g. "pen to c".
std::string describeSetting(const Setting& setting, const std::string& value);

}  // namespace touchscreenctl
