/*
 * Builds the pairs of operations to compare and times them. The two list functions combine the
 * operation tables with node kinds, loggers and partners, looking partners up by family and
 * variant. runComparison() then runs both sides in alternating batches on one node and publishes
 * their total times as counters, from which the summary computes its ratios.
 */
#include "Comparison.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Long enough that reading the clock is lost in it, short enough that the
// two sides take turns many times in each repetition.
constexpr int kBatch = 16;

// The reference points into a static table, so it stays valid after the call.
const Operation& find(const char* family, const char* variant) {
    for (const std::vector<Operation>* table : {&baselineOperations(), &libraryOperations()}) {
        for (const Operation& op : *table) {
            if (strcmp(op.family, family) == 0 && strcmp(op.variant, variant) == 0) return op;
        }
    }
    abort();  // the tables name every variant that the comparisons ask for
}

double timeBatch(void (*call)(const char*), const char* node) {
    auto start = std::chrono::steady_clock::now();
    // Both sides go through the same loop and function pointer, so that overhead weighs on each
    // alike.
    for (int i = 0; i < kBatch; ++i) call(node);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void addAgainstFloor(const Comparison& shape, std::vector<Comparison>* out) {
    for (const std::vector<Operation>* table : {&baselineOperations(), &libraryOperations()}) {
        for (const Operation& op : *table) {
            // This variant is the partner of every row, and would only be compared with itself.
            if (strcmp(op.variant, kFloorLogged) == 0) continue;
            Comparison c = shape;
            c.subject = op;
            c.partner = find(op.family, kFloorLogged);
            out->push_back(c);
            // A helper gets three rows, against floor+log, libbase and iostream; any other
            // operation gets one.
            if (!isHelper(op.variant)) continue;
            for (const char* usual : {kLibbase, kIostream}) {
                c.partner = find(op.family, usual);
                out->push_back(c);
            }
        }
    }
}

}  // namespace

// Gives for example "tmpfs-own/write-int/writeInt:floor+log/noop". The benchmark is registered
// under this name and the reporter finds the comparison by it, so both must use this function.
std::string Comparison::name() const {
    std::string node = benchnode::name(kind);
    if (ownFile) node += "-own";
    return node + "/" + subject.family + "/" + subject.variant + ":" + partner.variant + "/" +
           benchlog::name(logger);
}

std::vector<Comparison> singleThreadComparisons() {
    std::vector<Comparison> comparisons;
    for (benchlog::Logger logger : {benchlog::Logger::kNoop, benchlog::Logger::kStderr}) {
        for (benchnode::Kind kind : {benchnode::Kind::kTmpfs, benchnode::Kind::kProcfs}) {
            // The two empty operations are placeholders that addAgainstFloor() fills in for each
            // row.
            addAgainstFloor({{}, {}, kind, false, logger}, &comparisons);
        }
    }
    return comparisons;
}

std::vector<Comparison> threadedComparisons() {
    std::vector<Comparison> comparisons;
    for (benchnode::Kind kind : {benchnode::Kind::kTmpfs, benchnode::Kind::kProcfs}) {
        for (bool ownFile : {false, true}) {
            for (const Operation& op : libraryOperations()) {
                // Only the helpers work on the path they are given. The methods would stay on the
                // shared node even with |ownFile| set.
                if (!isHelper(op.variant)) continue;
                comparisons.push_back({op, find(op.family, kFloorLogged), kind, ownFile,
                                       benchlog::Logger::kNoop});
            }
        }
    }
    return comparisons;
}

void runComparison(benchmark::State& state, const Comparison& comparison) {
    // Before the first iteration, which no thread passes until all reach it.
    if (state.thread_index() == 0) {
        // The logger and the path variables belong to the whole process, so a single thread sets
        // them.
        benchlog::use(comparison.logger);
        benchnode::use(comparison.kind);
    }
    const char* node = benchnode::path(comparison.kind, comparison.ownFile, state.thread_index());
    double subject = 0;
    double partner = 0;
    // Swapping the order each iteration shares out any gain or loss from going first: subject then
    // partner, next partner then subject, and so on.
    bool subjectFirst = true;
    for (auto _ : state) {
        double first =
                timeBatch(subjectFirst ? comparison.subject.call : comparison.partner.call, node);
        double second =
                timeBatch(subjectFirst ? comparison.partner.call : comparison.subject.call, node);
        // |first| and |second| follow the running order, so they are mapped back to the side they
        // timed.
        subject += subjectFirst ? first : second;
        partner += subjectFirst ? second : first;
        // Only the two batches count as benchmark time, not the bookkeeping around them.
        state.SetIterationTime(first + second);
        subjectFirst = !subjectFirst;
    }
    state.counters["subject_s"] = subject;
    state.counters["partner_s"] = partner;
    // Counts one side only: 100 iterations make 1600 calls of the subject and as many of the
    // partner.
    state.counters["calls"] = static_cast<double>(state.iterations()) * kBatch;
}
