#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The console output as usual, then one table of every benchmark's median
// time per operation and its ratios to the floor with its log line and to
// the usual approaches of the same family, logger and thread count.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    // |names| are the benchmarks' names in the order they were registered,
    // which the table keeps whatever order they ran in.
    explicit SummaryReporter(std::vector<std::string> names) : names_(std::move(names)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    // family, variant, logger, threads
    using Key = std::tuple<std::string, std::string, std::string, int>;

    void record(const Run& run);
    double ratio(const Key& key, const char* variant) const;
    void printRow(const Key& key) const;
    std::vector<Key> grouped() const;

    std::vector<std::string> names_;
    std::vector<Key> order_;
    std::map<Key, double> medians_;
};
