#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Touchscreen.h"

// What a getter may report while every thread writes only valid values: the
// codes that the node's possible states map to.
struct AllowedCodes {
    std::set<int32_t> gesture;
    std::set<int32_t> bigPalm;
    std::set<int32_t> edgeInhibition;
    std::set<int32_t> penMode;
};

// How a grid-zone read is judged against the texts that the writers use.
enum class ZoneReads {
    // The node replaces its whole text on each write: a read is the first 64
    // bytes of exactly one written text.
    kWhole,
    // A plain file keeps the tail of a longer earlier text and gives no
    // atomicity between a read and a concurrent write, so each byte may come
    // from a different write. Writers then use texts of one length, and a
    // read is those first 64 bytes, each taken from some written text at
    // the same position.
    kBytewise,
};

struct StressPlan {
    int threads = 16;
    int callsPerThread = 2000;
    AllowedCodes allowed;
    ZoneReads zoneReads = ZoneReads::kWhole;
    // What setEdgeGridZone writes; all of one length for kBytewise.
    std::vector<std::string> zones;
};

struct StressOutcome {
    // The first few results that the nodes' states do not allow, described.
    std::vector<std::string> violations;
    // Calls of each of the ten methods, over all threads, in interface order.
    int64_t calls[10] = {};
};

// Runs plan.threads threads that start together and each make
// plan.callsPerThread calls, picking one of the ten methods at random for
// each, with only valid arguments.
StressOutcome runStress(::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen& screen,
                        const StressPlan& plan);

// The calls per thread: TOUCHSCREEN_STRESS_CALLS when set, else |fallback|.
int stressCallsPerThread(int fallback);

// Texts of |length| bytes, each one letter repeated, so a mixed read shows.
std::vector<std::string> zoneTexts(size_t length);
