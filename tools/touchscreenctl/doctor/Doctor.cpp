#include "Doctor.h"

#include "DoctorReport.h"
#include "DoctorWrite.h"
#include "Findings.h"
#include "NodeCheck.h"

namespace touchscreenctl {

int runDoctor(ITouchscreen& hal, bool json, bool write) {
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
