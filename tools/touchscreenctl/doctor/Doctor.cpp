#include "Doctor.h"

#include "Commands.h"
#include "DoctorReport.h"
#include "DoctorWrite.h"
#include "Findings.h"
#include "NodeCheck.h"
#include "RunLock.h"

namespace touchscreenctl {

int runDoctor(ITouchscreen& hal, bool json, bool write) {
    // For the whole run, so that another run's writes never show in this
    // one's checks either.
    RunLock lock;
    std::string error;
    if (write && !lock.take(&error)) {
        fail(error);
        return 1;
    }
    std::vector<DoctorEntry> entries;
    for (int i = 0; i < kFeatureCount; ++i) {
        DoctorEntry entry;
        entry.node = checkNode(hal, static_cast<Feature>(i));
        judgeNode(&entry.node);
        if (write) {
            entry.written = true;
            entry.write = tryFeature(hal, entry.node);
        }
        entries.push_back(entry);
    }
    if (json) {
        printDoctorJson(entries);
    } else {
        printDoctorTable(entries);
    }
    return findingCount(entries) == 0 ? 0 : 1;
}

}  // namespace touchscreenctl
