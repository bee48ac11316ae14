#include <log/log.h>

#include <cstring>

#include "FeatureCode.h"
#include "FeatureTable.h"
#include "NodeAccess.h"
#include "NodePaths.h"
#include "Touchscreen.h"

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

namespace {

// The pen writer shares the grid-zone writer's error lines.
constexpr NodeWriteLines kGridZoneLines = {
        "edge_gridzone failed to open %s, errno = %d\n",
        "edge_gridzone failed to write %s, errno = %d\n",
};

struct PenCommand {
    const char* command;  // "<enabled>,<1 for pen C, 0 for pen B>"
    const char* notice;
};

enum PenRow { kPenDisabled, kPenB, kPenC };

// Indexed by PenRow.
constexpr PenCommand kPenCommands[] = {
        {"0,0", "Disable the pen\n"},
        {"1,0", "Now the pen is B\n"},
        {"1,1", "Now the pen is C\n"},
};

constexpr int32_t kPenTypeC = 1;
constexpr size_t kPenCommandLength = 3;
constexpr int32_t kGridZoneLimit =
        features::featureRow(features::FeatureId::kEdgeGridZone).readLimit;

const PenCommand& penCommand(bool enable, int32_t type) {
    if (!enable) return kPenCommands[kPenDisabled];
    return kPenCommands[type == kPenTypeC ? kPenC : kPenB];
}

}  // namespace

Return<bool> Touchscreen::setPenMode(bool enable, int32_t type) {
    const PenCommand& pen = penCommand(enable, type);
    if (writeNode(PENMODE_PATH, pen.command, kPenCommandLength, kGridZoneLines, pen.notice) != 0) {
        return false;
    }
    __android_log_print(ANDROID_LOG_INFO, nullptr, "edge_gridzone success to write %s, buf %s\n",
                        PENMODE_PATH, pen.command);
    return true;
}

// Reports whether the pen is enabled, not which pen: "1,1" and "1,0" read as 1.
Return<int32_t> Touchscreen::getPenMode() {
    return stateCode(readInt(PENMODE_PATH), kPenHighest);
}

// The zone is the driver's to interpret: passed through unchanged, up to its
// first zero byte, with nothing added.
Return<bool> Touchscreen::setEdgeGridZone(const hidl_string& zone) {
    const char* text = zone.c_str();
    if (writeNode(EDGE_GRIDZONE_PATH, text, strlen(text), kGridZoneLines) != 0) return false;
    __android_log_print(ANDROID_LOG_INFO, nullptr, "edge_gridzone success to write %s, value %s\n",
                        EDGE_GRIDZONE_PATH, text);
    return true;
}

Return<void> Touchscreen::getEdgeGridZone(getEdgeGridZone_cb _hidl_cb) {
    // Calling an empty callback throws, which would abort the host.
    if (!_hidl_cb) {
        __android_log_print(ANDROID_LOG_ERROR, nullptr,
                            "getEdgeGridZone called without a callback\n");
        return Void();
    }
    // The callback borrows the text for the call, so it is handed over in place:
    // copying it into the string would allocate.
    char buf[kGridZoneLimit + 1] = {};
    hidl_string zone;
    if (readChar(EDGE_GRIDZONE_PATH, buf, kGridZoneLimit) < 0) {
        zone.setToExternal(kGridZoneFailure, sizeof(kGridZoneFailure) - 1);
    } else {
        zone.setToExternal(buf, strlen(buf));
    }
    _hidl_cb(zone);
    return Void();
}

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
