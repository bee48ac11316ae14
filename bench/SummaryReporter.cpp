#include "SummaryReporter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

// The helpers, whose rows carry the goal: within 5% of the floor with its log
// line, and ahead of both usual approaches.
constexpr double kGoalRatio = 1.05;
constexpr const char* kHelpers[] = {"writeInt", "readInt", "readChar"};

bool isHelper(const std::string& variant) {
    for (const char* helper : kHelpers) {
        if (variant == helper) return true;
    }
    return false;
}

// "family/variant/logger" as the benchmarks are named.
bool splitName(const std::string& name, std::string* family, std::string* variant,
               std::string* logger) {
    size_t first = name.find('/');
    size_t last = name.rfind('/');
    if (first == std::string::npos || first == last) return false;
    *family = name.substr(0, first);
    *variant = name.substr(first + 1, last - first - 1);
    *logger = name.substr(last + 1);
    return true;
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) record(run);
    ConsoleReporter::ReportRuns(runs);
}

// Keeps the median aggregate; a single repetition has none, so its one run
// stands in until a median arrives.
void SummaryReporter::record(const Run& run) {
    if (run.error_occurred) return;
    bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type == Run::RT_Aggregate && !median) return;
    Key key;
    if (!splitName(run.run_name.function_name, &std::get<0>(key), &std::get<1>(key),
                   &std::get<2>(key))) {
        return;
    }
    std::get<3>(key) = static_cast<int>(run.threads);
    double nanos = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    if (medians_.count(key) == 0) order_.push_back(key);
    if (median || medians_.count(key) == 0) medians_[key] = nanos;
}

double SummaryReporter::ratio(const Key& key, const char* variant) const {
    Key base = key;
    std::get<1>(base) = variant;
    auto found = medians_.find(base);
    if (found == medians_.end() || found->second <= 0) return 0;
    return medians_.at(key) / found->second;
}

void SummaryReporter::printRow(const Key& key) const {
    char line[160];
    auto cell = [](double value, char* out, size_t size) {
        if (value > 0) {
            snprintf(out, size, "%.3f", value);
        } else {
            snprintf(out, size, "-");
        }
    };
    char toFloor[16], toLibbase[16], toStream[16];
    double floorRatio = ratio(key, "floor+log");
    double libbaseRatio = ratio(key, "libbase");
    double streamRatio = ratio(key, "iostream");
    cell(floorRatio, toFloor, sizeof(toFloor));
    cell(libbaseRatio, toLibbase, sizeof(toLibbase));
    cell(streamRatio, toStream, sizeof(toStream));
    // Judged on whichever comparisons this run has; a filter may leave some out.
    const char* goal = "";
    if (isHelper(std::get<1>(key)) && (floorRatio > 0 || libbaseRatio > 0 || streamRatio > 0)) {
        bool met = (floorRatio == 0 || floorRatio <= kGoalRatio) &&
                   (libbaseRatio == 0 || libbaseRatio < 1) && (streamRatio == 0 || streamRatio < 1);
        goal = met ? "met" : "MISSED";
    }
    snprintf(line, sizeof(line), "%-10s %-18s %-7s %7d %12.1f %10s %10s %10s  %s\n",
             std::get<0>(key).c_str(), std::get<1>(key).c_str(), std::get<2>(key).c_str(),
             std::get<3>(key), medians_.at(key), toFloor, toLibbase, toStream, goal);
    GetOutputStream() << line;
}

// Rows that are compared with each other sit together: by logger, family and
// thread count, each in the order the benchmarks were registered.
std::vector<SummaryReporter::Key> SummaryReporter::grouped() const {
    std::map<std::string, size_t> nameRank;
    std::map<std::string, size_t> loggerRank;
    std::map<std::string, size_t> familyRank;
    for (const std::string& name : names_) {
        std::string family, variant, logger;
        if (!splitName(name, &family, &variant, &logger)) continue;
        nameRank.emplace(name, nameRank.size());
        loggerRank.emplace(logger, loggerRank.size());
        familyRank.emplace(family, familyRank.size());
    }
    auto rank = [&](const Key& key) {
        const std::string& family = std::get<0>(key);
        const std::string& logger = std::get<2>(key);
        return std::make_tuple(loggerRank[logger], familyRank[family], std::get<3>(key),
                               nameRank[family + "/" + std::get<1>(key) + "/" + logger]);
    };
    std::vector<Key> rows = order_;
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Key& a, const Key& b) { return rank(a) < rank(b); });
    return rows;
}

void SummaryReporter::Finalize() {
    std::ostream& out = GetOutputStream();
    out << "\nMedian wall time per operation (with threads: all threads' operations over the"
           " wall time).\nRatios are to the row of the same family, logger and threads.\n"
           "Goal (helpers): <= "
        << kGoalRatio << " of floor+log, and below libbase and iostream.\n\n";
    char header[160];
    snprintf(header, sizeof(header), "%-10s %-18s %-7s %7s %12s %10s %10s %10s  %s\n", "family",
             "variant", "logger", "threads", "median ns", "/floor+log", "/libbase", "/iostream",
             "goal");
    out << header;
    for (const Key& key : grouped()) printRow(key);
    out.flush();
    ConsoleReporter::Finalize();
}
