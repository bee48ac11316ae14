#pragma once

#include <string>
#include <vector>

#include "NodeBound.h"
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
    bool stopped = false;          // the round trip ended early: the run ends
    RestoreWay restoredBy = RestoreWay::kNoWrite;
    std::string restoredHow;     // when restored
    std::string restoreProblem;  // when not
    std::vector<Finding> findings;
};

// Whether doctor --write tries |node| at all: a regular file, opened
// read-write, that a write by its path reaches alone.
bool writable(const NodeReport& node);

// Sets each documented value through the HAL and reads it back, tries the
// values outside the documented range, and puts the node back as it was
// (|saved|, read before the run's first write), on every path. SIGINT,
// SIGTERM, SIGHUP and SIGQUIT wait until it is back, or until an operation
// outlasts |bound|: then the round trip stops, and so does the run.
WriteReport tryFeature(ITouchscreen& hal, const NodeReport& node, const SavedText& saved,
                       NodeBound& bound);

}  // namespace touchscreenctl
