#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Comparison.h"

// One line per finished benchmark, then one table of every comparison: the
// subject's median time per operation and the median and spread (lowest to
// highest) of the per-repetition ratios of subject to partner.
class SummaryReporter : public benchmark::BenchmarkReporter {
  public:
    // |comparisons| in the order the table keeps, whatever order they ran in.
    explicit SummaryReporter(std::vector<Comparison> comparisons);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    struct Repetition {
        double subjectNanos;  // per call
        double ratio;
    };
    // comparison index, threads
    using Key = std::pair<size_t, int>;

    void record(const Run& run);
    void printRow(const Key& key, const std::vector<Repetition>& repetitions) const;

    std::vector<Comparison> comparisons_;
    std::map<std::string, size_t> byName_;
    std::map<Key, std::vector<Repetition>> repetitions_;
};
