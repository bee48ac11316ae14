#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// One node operation as the benchmarks and the system-call driver run it.
// Operations of one family do the same thing to the node: the floor, the
// library's way and the usual ways of writing an integer, reading one or
// reading raw text.
struct Operation {
    const char* family;
    const char* variant;
    bool threaded;                     // also run from 2, 4 and 8 threads
    void (*call)();                    // one call, for the driver
    void (*bench)(benchmark::State&);  // the same call in a timing loop
};

// The timing loop, with the operation inlined into it, so the floor pays no
// call of its own.
template <void (*Op)()>
void timedLoop(benchmark::State& state) {
    for (auto _ : state) Op();
}

template <void (*Op)()>
constexpr Operation operation(const char* family, const char* variant, bool threaded) {
    return {family, variant, threaded, Op, timedLoop<Op>};
}

// The families, whose floor-with-log rows the others are compared to.
constexpr char kWriteInt[] = "write-int";
constexpr char kReadInt[] = "read-int";
constexpr char kReadChar[] = "read-char";

// The value every writer writes, which keeps the node at its resting "1\n".
constexpr int kValue = 1;
// readChar's limit in the helper rows, as the gesture getter uses it.
constexpr int kTextLimit = 20;

// The floor (the three system calls written out), the floor with the
// library's log line, and the same operation through libbase and iostreams.
const std::vector<Operation>& baselineOperations();
// The three helpers and the ten methods.
const std::vector<Operation>& libraryOperations();
