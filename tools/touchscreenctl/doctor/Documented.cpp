/*
 * Turns each feature row into the codes, values and wording that doctor judges readings and write
 * attempts against. The table is built on the first call and only read afterwards, so a returned
 * reference stays valid.
 */
#include "Documented.h"

#include <string>

namespace touchscreenctl {

namespace {

using ::vendor::orvane::hardware::touchscreen::features::FeatureKind;
using ::vendor::orvane::hardware::touchscreen::features::FeatureRow;
using ::vendor::orvane::hardware::touchscreen::features::kFeatureRows;

Documented documentedRow(const FeatureRow& row) {
    switch (row.kind) {
        case FeatureKind::kOnOffText:
            return {0, row.highest, "a text that begins with enable or disable", {"on", "off"}, {}};
        case FeatureKind::kStates: {
            // Every state, and the first number past them.
            Documented doc{0,
                           row.highest,
                           "a leading decimal number, 0 to " + std::to_string(row.highest),
                           {},
                           {std::to_string(row.highest + 1)}};
            // With highest 3, values becomes 0, 1, 2, 3 and outside holds 4.
            for (int32_t state = 0; state <= row.highest; ++state) {
                doc.values.push_back(std::to_string(state));
            }
            return doc;
        }
        case FeatureKind::kPen:
            return {0,
                    row.highest,
                    "a leading decimal number, 1 with the pen on, 0 off",
                    {"off", "b", "c"},
                    {}};
        case FeatureKind::kText:
            // Range 0 to 0 lets only code 0 pass the range check in judgeReading.
            return {0, 0, "the zone text", {}, {}};
    }
    return {0, 0, "", {}, {}};
}

}  // namespace

const Documented& documented(Feature feature) {
    // Indexed by Feature.
    static const std::vector<Documented> kDocumented = [] {
        std::vector<Documented> all;
        // Rows keep their order here, so kFeatureRows must follow Feature's numbering and hold
        // kFeatureCount rows, or lookups hit the wrong entry.
        for (const FeatureRow& row : kFeatureRows) all.push_back(documentedRow(row));
        return all;
    }();
    int index = static_cast<int>(feature);
    // A number outside the enum gets the first row's entry.
    if (index < 0 || index >= kFeatureCount) index = 0;
    return kDocumented[index];
}

}  // namespace touchscreenctl
