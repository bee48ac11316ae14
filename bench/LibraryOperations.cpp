#include <hidl/HidlSupport.h>

#include "NodeAccess.h"
#include "NodePaths.h"
#include "Operations.h"
#include "Touchscreen.h"

using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;

namespace {

// Made before any thread starts, as a host does.
Touchscreen* const gService = Touchscreen::getInstance();

// A zone text of a realistic length; the node is reset before every benchmark.
const hidl_string gZone("0,40,40,2360");

const Touchscreen::getEdgeGridZone_cb gZoneCallback = [](const hidl_string& zone) {
    benchmark::DoNotOptimize(zone.c_str());
};

void callWriteInt() {
    benchmark::DoNotOptimize(static_cast<int32_t>(writeInt(GESTURE_PATH, kValue)));
}

void callReadInt() {
    benchmark::DoNotOptimize(static_cast<int32_t>(readInt(GESTURE_PATH)));
}

void callReadChar() {
    char buf[kTextLimit + 1] = {};
    benchmark::DoNotOptimize(static_cast<int32_t>(readChar(GESTURE_PATH, buf, kTextLimit)));
    benchmark::DoNotOptimize(buf);
}

void setDoubleGesture() {
    benchmark::DoNotOptimize(static_cast<bool>(gService->setDoubleGesture(true)));
}

void getDoubleGesture() {
    benchmark::DoNotOptimize(static_cast<int32_t>(gService->getDoubleGesture()));
}

void setBigPalm() {
    benchmark::DoNotOptimize(static_cast<bool>(gService->setBigPalm(kValue)));
}

void getBigPalm() {
    benchmark::DoNotOptimize(static_cast<int32_t>(gService->getBigPalm()));
}

void setEdgeInhibition() {
    benchmark::DoNotOptimize(static_cast<bool>(gService->setEdgeInhibition(kValue)));
}

void getEdgeInhibition() {
    benchmark::DoNotOptimize(static_cast<int32_t>(gService->getEdgeInhibition()));
}

void setPenMode() {
    benchmark::DoNotOptimize(static_cast<bool>(gService->setPenMode(true, 0)));
}

void getPenMode() {
    benchmark::DoNotOptimize(static_cast<int32_t>(gService->getPenMode()));
}

void setEdgeGridZone() {
    benchmark::DoNotOptimize(static_cast<bool>(gService->setEdgeGridZone(gZone)));
}

void getEdgeGridZone() {
    gService->getEdgeGridZone(gZoneCallback);
}

constexpr bool kThreaded = true;
constexpr bool kOneThread = false;

}  // namespace

// Each method sits in the family of the node operation it makes.
const std::vector<Operation>& libraryOperations() {
    static const std::vector<Operation> operations = {
            operation<callWriteInt>(kWriteInt, "writeInt", kThreaded),
            operation<setDoubleGesture>(kWriteInt, "setDoubleGesture", kOneThread),
            operation<setBigPalm>(kWriteInt, "setBigPalm", kOneThread),
            operation<setEdgeInhibition>(kWriteInt, "setEdgeInhibition", kOneThread),
            operation<setPenMode>(kWriteInt, "setPenMode", kOneThread),
            operation<setEdgeGridZone>(kWriteInt, "setEdgeGridZone", kOneThread),
            operation<callReadInt>(kReadInt, "readInt", kThreaded),
            operation<getBigPalm>(kReadInt, "getBigPalm", kOneThread),
            operation<getEdgeInhibition>(kReadInt, "getEdgeInhibition", kOneThread),
            operation<getPenMode>(kReadInt, "getPenMode", kOneThread),
            operation<callReadChar>(kReadChar, "readChar", kThreaded),
            operation<getDoubleGesture>(kReadChar, "getDoubleGesture", kOneThread),
            operation<getEdgeGridZone>(kReadChar, "getEdgeGridZone", kOneThread),
    };
    return operations;
}
