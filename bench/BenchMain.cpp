// Every comparison in one process and one run, then the summary table.
// --smoke runs each benchmark only briefly, to show that the suite builds and
// runs; its figures mean nothing.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "BenchLog.h"
#include "BenchNode.h"
#include "Comparison.h"
#include "SummaryReporter.h"

namespace {

constexpr int kThreadCounts[] = {2, 4, 8};
constexpr int kMaxThreads = 8;

void registerAll(const std::vector<Comparison>& comparisons, bool threaded) {
    for (const Comparison& c : comparisons) {
        benchmark::internal::Benchmark* bench = benchmark::RegisterBenchmark(
                c.name().c_str(), [c](benchmark::State& state) { runComparison(state, c); });
        bench->UseManualTime();
        if (!threaded) continue;
        for (int threads : kThreadCounts) bench->Threads(threads);
    }
}

// Our defaults go first, so that flags given on the command line win; the
// table's needs come last.
std::vector<std::string> arguments(int argc, char** argv) {
    // Interleaving the repetitions of all benchmarks spreads a slow spell of
    // the machine over many of them; the pairing within each takes care of
    // the rest.
    std::vector<std::string> args = {argv[0], "--benchmark_repetitions=9",
                                     "--benchmark_enable_random_interleaving=true",
                                     "--benchmark_min_time=0.05"};
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--smoke") == 0) {
            args.push_back("--benchmark_repetitions=2");
            args.push_back("--benchmark_min_time=0.0005");
        } else {
            args.push_back(argv[i]);
        }
    }
    // Every repetition's own ratio reaches the table.
    args.push_back("--benchmark_report_aggregates_only=false");
    args.push_back("--benchmark_display_aggregates_only=false");
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = arguments(argc, argv);
    std::vector<char*> argp;
    for (std::string& arg : args) argp.push_back(arg.data());
    int count = static_cast<int>(argp.size());
    benchmark::Initialize(&count, argp.data());
    if (benchmark::ReportUnrecognizedArguments(count, argp.data())) return 2;

    std::string error;
    if (!benchnode::create(kMaxThreads, &error)) {
        fprintf(stderr, "touchscreen_bench: %s\n", error.c_str());
        return 1;
    }
    std::vector<Comparison> comparisons = singleThreadComparisons();
    std::vector<Comparison> threaded = threadedComparisons();
    registerAll(comparisons, false);
    registerAll(threaded, true);
    comparisons.insert(comparisons.end(), threaded.begin(), threaded.end());
    printf("tmpfs nodes in %s; procfs node /proc/self/comm (per thread: /proc/thread-self/comm)\n",
           benchnode::mountPoint().c_str());
    fflush(stdout);

    // The stderr logger's lines must cost their write but show nowhere; the
    // benchmark's own output, errors included, goes to stdout.
    if (!benchlog::discardStderr()) {
        fprintf(stderr, "touchscreen_bench: cannot point stderr at /dev/null\n");
        benchnode::remove();
        return 1;
    }
    SummaryReporter reporter(comparisons);
    reporter.SetErrorStream(&std::cout);
    reporter.SetOutputStream(&std::cout);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    benchnode::remove();
    return 0;
}
