// Every node benchmark in one process and one run, each under both loggers,
// then the summary table. --smoke runs each benchmark only briefly, to show
// that the suite builds and runs; its figures mean nothing.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "BenchLog.h"
#include "BenchNode.h"
#include "Operations.h"
#include "SummaryReporter.h"

namespace {

constexpr int kMaxThreads = 8;

void setUpNoop(const benchmark::State& /* state */) {
    benchlog::use(benchlog::Logger::kNoop);
    benchnode::reset();
}

void setUpStderr(const benchmark::State& /* state */) {
    benchlog::use(benchlog::Logger::kStderr);
    benchnode::reset();
}

void registerAll(const std::vector<Operation>& operations, std::vector<std::string>* names) {
    for (benchlog::Logger logger : {benchlog::Logger::kNoop, benchlog::Logger::kStderr}) {
        for (const Operation& op : operations) {
            std::string name =
                    std::string(op.family) + "/" + op.variant + "/" + benchlog::name(logger);
            names->push_back(name);
            benchmark::internal::Benchmark* bench =
                    benchmark::RegisterBenchmark(name.c_str(), op.bench);
            bench->Setup(logger == benchlog::Logger::kNoop ? setUpNoop : setUpStderr);
            bench->UseRealTime();
            if (op.threaded) bench->ThreadRange(1, kMaxThreads);
        }
    }
}

// Our defaults go first, so that flags given on the command line win.
std::vector<std::string> arguments(int argc, char** argv) {
    // Interleaving the repetitions of all benchmarks spreads a slow spell of
    // the machine over many of them, instead of spoiling the medians of one.
    std::vector<std::string> args = {
            argv[0], "--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
            "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.05"};
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--smoke") == 0) {
            args.push_back("--benchmark_repetitions=2");
            args.push_back("--benchmark_min_time=0.0005");
        } else {
            args.push_back(argv[i]);
        }
    }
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
    if (!benchnode::create(&error)) {
        fprintf(stderr, "touchscreen_bench: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> names;
    registerAll(baselineOperations(), &names);
    registerAll(libraryOperations(), &names);
    printf("node file: %s (tmpfs mounted at %s)\n", benchnode::path(),
           benchnode::mountPoint().c_str());
    fflush(stdout);

    // The stderr logger's lines must cost their write but show nowhere; the
    // benchmark's own output, errors included, goes to stdout.
    if (!benchlog::discardStderr()) {
        fprintf(stderr, "touchscreen_bench: cannot point stderr at /dev/null\n");
        benchnode::remove();
        return 1;
    }
    SummaryReporter reporter(names);
    reporter.SetErrorStream(&std::cout);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    benchnode::remove();
    return 0;
}
