/*
 * Wraps the library's helpers and the service's methods in functions of one signature, so that
 * they can be run from a table like the baselines. The helpers work on the path passed in. The
 * methods ignore it and use the path variables, so benchnode::use() or create() must have set
 * those first. All threads share one service object, and results are handed to DoNotOptimize so
 * that the compiler cannot discard them.
 */
#include <benchmark/benchmark.h>
#include <hidl/HidlSupport.h>

#include <cstring>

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

// Made once, so that building the callback is not part of the timed call.
const Touchscreen::getEdgeGridZone_cb gZoneCallback = [](const hidl_string& zone) {
    benchmark::DoNotOptimize(zone.c_str());
};

void callWriteInt(const char* node) {
    // The cast hands DoNotOptimize a plain integer rather than the helper's own return type.
    benchmark::DoNotOptimize(static_cast<int32_t>(writeInt(node, kValue)));
}

void callReadInt(const char* node) {
    benchmark::DoNotOptimize(static_cast<int32_t>(readInt(node)));
}

void callReadChar(const char* node) {
    // The helper is given a limit one below the buffer's size, so the last zero remains as a
    // terminator.
    char buf[kTextLimit + 1] = {};
    benchmark::DoNotOptimize(static_cast<int32_t>(readChar(node, buf, kTextLimit)));
    benchmark::DoNotOptimize(buf);
}

void setDoubleGesture(const char* /* node */) {
    // The setters are called with fixed arguments, so every call in a batch asks for the same
    // work.
    benchmark::DoNotOptimize(static_cast<bool>(gService->setDoubleGesture(true)));
}

void getDoubleGesture(const char* /* node */) {
    benchmark::DoNotOptimize(static_cast<int32_t>(gService->getDoubleGesture()));
}

void setBigPalm(const char* /* node */) {
    benchmark::DoNotOptimize(static_cast<bool>(gService->setBigPalm(kValue)));
}

void getBigPalm(const char* /* node */) {
    benchmark::DoNotOptimize(static_cast<int32_t>(gService->getBigPalm()));
}

void setEdgeInhibition(const char* /* node */) {
    benchmark::DoNotOptimize(static_cast<bool>(gService->setEdgeInhibition(kValue)));
}

void getEdgeInhibition(const char* /* node */) {
    benchmark::DoNotOptimize(static_cast<int32_t>(gService->getEdgeInhibition()));
}

void setPenMode(const char* /* node */) {
    benchmark::DoNotOptimize(static_cast<bool>(gService->setPenMode(true, 0)));
}

void getPenMode(const char* /* node */) {
    benchmark::DoNotOptimize(static_cast<int32_t>(gService->getPenMode()));
}

void setEdgeGridZone(const char* /* node */) {
    benchmark::DoNotOptimize(static_cast<bool>(gService->setEdgeGridZone(gZone)));
}

void getEdgeGridZone(const char* /* node */) {
    // The zone arrives through the callback, which already keeps it from being optimized away.
    gService->getEdgeGridZone(gZoneCallback);
}

// These two constants only name the values of |takesNode|, so that the table below reads clearly.
constexpr bool kTakesNode = true;
constexpr bool kUsesPathVariables = false;

}  // namespace

// Each method sits in the family of the node operation it makes.
const std::vector<Operation>& libraryOperations() {
    // The family decides which floor+log row an operation is measured against. getDoubleGesture is
    // therefore set against a raw text read, while the other integer getters stand in read-int.
    // The order here also carries through to the order of the summary rows.
    static const std::vector<Operation> operations = {
            {kWriteInt, "writeInt", kTakesNode, callWriteInt},
            {kWriteInt, "setDoubleGesture", kUsesPathVariables, setDoubleGesture},
            {kWriteInt, "setBigPalm", kUsesPathVariables, setBigPalm},
            {kWriteInt, "setEdgeInhibition", kUsesPathVariables, setEdgeInhibition},
            {kWriteInt, "setPenMode", kUsesPathVariables, setPenMode},
            {kWriteInt, "setEdgeGridZone", kUsesPathVariables, setEdgeGridZone},
            {kReadInt, "readInt", kTakesNode, callReadInt},
            {kReadInt, "getBigPalm", kUsesPathVariables, getBigPalm},
            {kReadInt, "getEdgeInhibition", kUsesPathVariables, getEdgeInhibition},
            {kReadInt, "getPenMode", kUsesPathVariables, getPenMode},
            {kReadChar, "readChar", kTakesNode, callReadChar},
            {kReadChar, "getDoubleGesture", kUsesPathVariables, getDoubleGesture},
            {kReadChar, "getEdgeGridZone", kUsesPathVariables, getEdgeGridZone},
    };
    return operations;
}

// Compares text, so these names must match the variants in the table above. A match brings the
// extra libbase and iostream rows, the threaded runs and a verdict in the summary; a renamed
// helper would silently lose all of them.
bool isHelper(const char* variant) {
    for (const char* helper : {"writeInt", "readInt", "readChar"}) {
        if (strcmp(variant, helper) == 0) return true;
    }
    return false;
}
