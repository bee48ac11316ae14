#pragma once

#include <string>
#include <vector>

#include "NodeCheck.h"
#include "NodeRestore.h"

namespace touchscreenctl {

// A value doctor --write set and what became of it.
struct Attempt {
    std::string value;      // as `set` takes it
    bool took = false;      // the HAL reported success
    std::string reason;     // the HAL's failure, or what was read back instead
    std::string textAfter;  // the node's text once it took, by doctor's own read
};

struct WriteReport {
    bool tried = false;
    std::string notTried;          // why not, when not
    std::vector<Attempt> values;   // the documented values
    std::vector<Attempt> outside;  // values the driver must refuse
    bool restored = false;         // proven back
    bool unverified = false;       // not proven either way
    RestoreWay restoredBy = RestoreWay::kNoWrite;
    std::string restoredHow;     // when restored
    std::string restoreProblem;  // when not
    std::vector<Finding> findings;
};

// Sets each documented value through the HAL and reads it back, tries the
// values outside the documented range, and puts the node back as it was,
// on every path. SIGINT, SIGTERM, SIGHUP and SIGQUIT wait until it is back.
WriteReport tryFeature(ITouchscreen& hal, const NodeReport& node);

}  // namespace touchscreenctl
