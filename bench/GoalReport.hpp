#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <set>
#include <string>

namespace bench {

// The console report, followed by the ratios between cases that the program is
// held to, each with its limit, worked out from the times of this one run.
class GoalReporter final : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    // Wall time per iteration in seconds, by case name ('load/1000').
    std::map<std::string, double> seconds_;
    std::set<std::string> fromRepetitions_;
};

} // namespace bench
