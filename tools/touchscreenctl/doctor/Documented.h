#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Features.h"

namespace touchscreenctl {

// What the driver is documented to take and report for one feature.
struct Documented {
    int32_t lowest;  // the getter's codes for a recognised state
    int32_t highest;
    std::string readBack;              // what the HAL needs to read, for fixes
    std::vector<std::string> values;   // what doctor --write sets, as `set` takes them
    std::vector<std::string> outside;  // what the driver must refuse
};

// From the feature's row. The zone has no documented values: doctor --write
// sets it to its own text.
const Documented& documented(Feature feature);

}  // namespace touchscreenctl
