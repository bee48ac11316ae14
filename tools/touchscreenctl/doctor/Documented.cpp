/*
 * Holds one fixed table row per feature and hands out a reference to it, which stays valid because
 * the table is static.
 */
#include "Documented.h"

namespace touchscreenctl {

const Documented& documented(Feature feature) {
    // Indexed by Feature.
    static const Documented kDocumented[kFeatureCount] = {
            {0, 1, "a text that begins with enable or disable", {"on", "off"}, {}},
            {0, 2, "a leading decimal number, 0 to 2", {"0", "1", "2"}, {"3"}},
            {0, 3, "a leading decimal number, 0 to 3", {"0", "1", "2", "3"}, {"4"}},
            {0, 1, "a leading decimal number, 1 with the pen on, 0 off", {"off", "b", "c"}, {}},
            {0, 0, "the zone text", {}, {}},
    };
    int index = static_cast<int>(feature);
    // An index outside the table falls back to row 0 rather than reading past the array.
    if (index < 0 || index >= kFeatureCount) index = 0;
    return kDocumented[index];
}

}  // namespace touchscreenctl
