#include "GoalReport.hpp"

#include <cstdio>
#include <optional>
#include <ostream>
#include <vector>

namespace bench {

namespace {

const std::vector<std::string> sizes{"1000", "100000", "1000000"};
const std::vector<std::string> questions{"query_full", "query_all", "query_none"};

struct Goal {
    std::string measured;
    std::string reference;
    double limit; // 0: shown for comparison only
};

std::vector<Goal> goals() {
    std::vector<Goal> all;
    for (const std::string& n : sizes) {
        all.push_back({"load/" + n, "load_floor/" + n, 1.3});
        all.push_back({"save/" + n, "save_floor/" + n, 1.5});
        for (const std::string& question : questions) {
            all.push_back({question + "/" + n, "read_floor/" + n, 2.0});
        }
    }
    all.push_back({"window_create", "window_floor", 1.2});
    all.push_back({"toy_pick/1000000", "toy_pick/1000", 2.0});
    std::vector<std::string> linear{"reopen_first", "load", "save"};
    linear.insert(linear.end(), questions.begin(), questions.end());
    for (const std::string& name : linear) {
        all.push_back({name + "/1000000", name + "/100000", 12.0});
    }
    // How Qt's own work grows, which the program's growth can hardly beat.
    for (const char* const name : {"read_floor", "load_floor", "save_floor"}) {
        all.push_back({std::string(name) + "/1000000", std::string(name) + "/100000", 0.0});
    }
    return all;
}

} // namespace

void GoalReporter::ReportRuns(const std::vector<Run>& reports) {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        if (run.error_occurred || run.iterations == 0) {
            continue;
        }
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) {
            name += "/" + run.run_name.args;
        }
        // With repetitions the smallest time stands for the case; without, its one run.
        const bool smallest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
        if (smallest) {
            seconds_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
            fromRepetitions_.insert(name);
        } else if (run.run_type == Run::RT_Iteration && !fromRepetitions_.contains(name)) {
            seconds_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }
}

void GoalReporter::Finalize() {
    std::ostream& out = GetOutputStream();
    char line[160];
    bool header = false;
    int missed = 0;
    for (const Goal& goal : goals()) {
        const auto measured = seconds_.find(goal.measured);
        const auto reference = seconds_.find(goal.reference);
        if (measured == seconds_.end() || reference == seconds_.end()) {
            continue;
        }
        if (!header) {
            std::snprintf(line, sizeof line, "\n%-18s %-18s %12s %12s %7s %6s\n", "case", "against",
                          "ms", "ms", "ratio", "limit");
            out << line;
            header = true;
        }
        const double ratio = measured->second / reference->second;
        if (goal.limit == 0) {
            std::snprintf(line, sizeof line, "%-18s %-18s %12.4f %12.4f %7.3f %6s (Qt alone)\n",
                          goal.measured.c_str(), goal.reference.c_str(), measured->second * 1e3,
                          reference->second * 1e3, ratio, "-");
            out << line;
            continue;
        }
        const bool met = ratio <= goal.limit;
        missed += met ? 0 : 1;
        std::snprintf(line, sizeof line, "%-18s %-18s %12.4f %12.4f %7.3f %6.2f %s\n",
                      goal.measured.c_str(), goal.reference.c_str(), measured->second * 1e3,
                      reference->second * 1e3, ratio, goal.limit, met ? "met" : "MISSED");
        out << line;
    }
    if (header) {
        out << (missed == 0 ? "every goal met" : "some goals missed") << std::endl;
    }
}

} // namespace bench
