#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchLog.h"
#include "BenchNode.h"
#include "Operations.h"

// Two operations of one family timed side by side in one benchmark: each
// iteration times a batch of the subject and a batch of its partner, in
// turns, so that a slow spell of the machine falls on both. Every repetition
// thus yields its own ratio of the two.
struct Comparison {
    Operation subject;
    Operation partner;
    benchnode::Kind kind;
    bool ownFile;  // each thread on a file of its own, not the shared one
    benchlog::Logger logger;

    // "<node>/<family>/<subject>:<partner>/<logger>", the benchmark's name.
    std::string name() const;
};

// Every comparison of the suite, in the order of the summary table: each
// operation against the floor with its log line, and the helpers also against
// libbase and iostreams; on both kinds of node, under both loggers.
std::vector<Comparison> singleThreadComparisons();
// The helpers against the floor with its log line from several threads, on the
// shared file and on a file per thread, under the no-op logger.
std::vector<Comparison> threadedComparisons();

// The benchmark body. Reports per repetition the counters "subject_s",
// "partner_s" (the seconds each side took, summed over threads) and "calls"
// (each side's calls, summed over threads).
void runComparison(benchmark::State& state, const Comparison& comparison);
