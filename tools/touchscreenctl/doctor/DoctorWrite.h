#pragma once

#include <string>
#include <vector>

#include "NodeCheck.h"

namespace touchscreenctl {

// A value doctor --write set and what became of it.
struct Attempt {
    std::string value;   // as `set` takes it
    bool took = false;   // the HAL reported success
    std::string reason;  // the HAL's failure, or what was read back instead
};

struct WriteReport {
    bool tried = false;
    std::string notTried;          // why not, when not
    std::vector<Attempt> values;   // the documented values
    std::vector<Attempt> outside;  // values the driver must refuse
    bool restored = false;
    std::string restoreProblem;
    std::vector<Finding> findings;
};

// Sets each documented value through the HAL and reads it back, tries the
// values outside the documented range, and puts the node's text back as it
// was, on every path. SIGINT, SIGTERM and SIGHUP wait until the text is
// back.
WriteReport tryFeature(ITouchscreen& hal, const NodeReport& node);

}  // namespace touchscreenctl
