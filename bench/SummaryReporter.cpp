/*
 * Gathers the counters of each repetition while the benchmarks run and prints the summary table at
 * the end. The constructor indexes the comparisons by name, ReportRuns() passes measured runs to
 * record(), which files them under comparison and thread count, and Finalize() sorts those groups
 * and prints a row for each. A comparison without a usable repetition gets no row.
 */
#include "SummaryReporter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

// The helpers' goal: within 5% of the floor with its log line, and ahead of
// both usual approaches.
constexpr double kFloorGoal = 1.05;
// The test against this is strict: a ratio of exactly 1.0 is a tie and not ahead.
constexpr double kUsualGoal = 1.0;

// Takes a copy because it sorts. The list must not be empty. An even count averages the middle
// two: 1, 2, 4, 9 gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    if (values.size() % 2 == 1) return values[middle];
    return (values[middle - 1] + values[middle]) / 2;
}

// A row misses its goal only when even its best repetition does; it meets it
// when even its worst does; otherwise the machine's noise decides.
const char* verdict(const Comparison& c, double lowest, double highest) {
    if (!isHelper(c.subject.variant)) return "";
    bool againstFloor = strcmp(c.partner.variant, kFloorLogged) == 0;
    if (againstFloor) {
        // Against the floor, a spread of 0.98-1.04 is met, 1.02-1.08 is unclear and 1.06-1.10 is
        // MISSED.
        if (highest <= kFloorGoal) return "met";
        return lowest > kFloorGoal ? "MISSED" : "unclear";
    }
    if (highest < kUsualGoal) return "met";
    return lowest >= kUsualGoal ? "MISSED" : "unclear";
}

}  // namespace

// emplace keeps the first index when a name repeats, so such a threaded run is filed under the
// earlier, single-thread entry, which has the same operations, node and logger.
SummaryReporter::SummaryReporter(std::vector<Comparison> comparisons)
    : comparisons_(std::move(comparisons)) {
    // A threaded comparison on the shared file has the name of its single-thread
    // row; the thread count tells their runs apart.
    for (size_t i = 0; i < comparisons_.size(); ++i) byName_.emplace(comparisons_[i].name(), i);
}

bool SummaryReporter::ReportContext(const Context& context) {
    PrintBasicContext(&GetErrorStream(), context);
    return true;
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred) {
            GetOutputStream() << run.benchmark_name() << ": " << run.error_message << "\n";
            continue;
        }
        // Aggregates such as the mean arrive as runs too, and would be counted as extra
        // repetitions if let through.
        if (run.run_type == Run::RT_Iteration) record(run);
    }
    if (!runs.empty()) GetOutputStream() << "done: " << runs.front().run_name.str() << "\n";
}

void SummaryReporter::record(const Run& run) {
    // |function_name| is the name as registered, without the suffixes the library adds for threads
    // or repetitions.
    auto found = byName_.find(run.run_name.function_name);
    if (found == byName_.end()) return;
    auto counter = [&](const char* name) {
        auto it = run.counters.find(name);
        // A missing counter reads as zero, which the check below turns into a skipped run.
        return it == run.counters.end() ? 0.0 : it->second.value;
    };
    double calls = counter("calls");
    double partner = counter("partner_s");
    // Both values are divisors below.
    if (calls <= 0 || partner <= 0) return;
    double subject = counter("subject_s");
    Key key{found->second, static_cast<int>(run.threads)};
    // With 0.0032 s for the subject, 0.0030 s for the partner and 1600 calls, this stores 2000 ns
    // and a ratio of about 1.067. With threads, seconds and calls are both sums, so the quotient
    // is still the time one thread spends per call.
    repetitions_[key].push_back({subject / calls * 1e9, subject / partner});
}

void SummaryReporter::printRow(const Key& key, const std::vector<Repetition>& repetitions) const {
    const Comparison& c = comparisons_[key.first];
    std::vector<double> nanos;
    std::vector<double> ratios;
    for (const Repetition& r : repetitions) {
        nanos.push_back(r.subjectNanos);
        ratios.push_back(r.ratio);
    }
    // Never empty, as record() creates a group only by adding a repetition to it.
    auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    std::string node = std::string(benchnode::name(c.kind)) + (c.ownFile ? "-own" : "");
    char line[200];
    // The column widths repeat those of the header in Finalize(), so change both together.
    // snprintf cuts an overlong line instead of overrunning the buffer.
    snprintf(line, sizeof(line), "%-10s %-9s %-17s %-9s %-6s %7d %9.1f %7.3f  %.3f-%.3f  %s\n",
             node.c_str(), c.subject.family, c.subject.variant, c.partner.variant,
             benchlog::name(c.logger), key.second, median(nanos), median(ratios), *lowest, *highest,
             verdict(c, *lowest, *highest));
    GetOutputStream() << line;
}

void SummaryReporter::Finalize() {
    std::ostream& out = GetOutputStream();
    out << "\nEach row times its subject and its partner in turns within every repetition.\n"
           "ns: the subject's median time per call (with threads, per thread). ratio: the median\n"
           "of the per-repetition ratios subject / partner; spread: their lowest and highest.\n"
           "Goal (helpers): <= "
        << kFloorGoal
        << " of floor+log, below libbase and iostream; MISSED only when the whole\n"
           "spread lies beyond the goal, met when all of it lies within, unclear otherwise.\n"
           "tmpfs: a plain file, which truncating writers (libbase, iostream) must empty first;\n"
           "procfs: the process's own comm, a proc file; -own: a file per thread.\n\n";
    char header[200];
    snprintf(header, sizeof(header), "%-10s %-9s %-17s %-9s %-6s %7s %9s %7s  %-11s  %s\n", "node",
             "family", "subject", "partner", "logger", "threads", "ns", "ratio", "spread", "goal");
    out << header;
    // Single-threaded rows first, in the order of the comparisons.
    std::vector<Key> keys;
    for (const auto& entry : repetitions_) keys.push_back(entry.first);
    // false sorts before true, so the (index, threads) keys (0,1), (0,2), (5,1) come out as (0,1),
    // (5,1), (0,2). Keys of one comparison with 2, 4 and 8 threads compare equal here; the stable
    // sort keeps them in the map's ascending order.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::make_pair(a.second > 1, a.first) < std::make_pair(b.second > 1, b.first);
    });
    for (const Key& key : keys) printRow(key, repetitions_.at(key));
    out.flush();
}
