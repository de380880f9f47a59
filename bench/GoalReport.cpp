#include "GoalReport.hpp"

#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

namespace {

const std::vector<std::string> sizes{"1000", "100000", "1000000"};
const std::vector<std::string> questions{"query_full", "query_all", "query_none"};

// Time per byte may grow this much from the smallest size to the largest.
constexpr double perByteGrowthLimit = 1.5;

// A case held to a limit: its time over the sum of its references' times, or,
// for a growth goal, its growth from 100,000 to 1,000,000 lines over the
// growth of its references in the same run.
struct Goal {
    std::string measured;
    std::vector<std::string> reference;
    double limit; // 0: shown for comparison only
    bool growth = false;
    // When above 0: the goal is measured <= limit x reference + allowance, shown
    // as the ratio of the two sides against 1.
    double allowanceMs = 0;
};

// The least work each case needs whatever program does it (see bench/README.md).
std::vector<std::string> floorOf(const std::string& name) {
    if (name == "load") {
        return {"load_floor"};
    }
    if (name == "save") {
        return {"safe_save_floor"};
    }
    if (name == "typing") {
        return {"typing_floor"};
    }
    return {"append_floor"}; // the questions
}

std::vector<std::string> at(const std::vector<std::string>& names, const std::string& n) {
    std::vector<std::string> sized;
    for (const std::string& name : names) {
        sized.push_back(name + "/" + n);
    }
    return sized;
}

std::vector<Goal> goals() {
    std::vector<Goal> all;
    for (const std::string& n : sizes) {
        all.push_back({"load/" + n, {"load_floor/" + n}, 1.3});
        // A save costs no more than its floors together: the plain
        // read-encode-write, the safe save's own steps and the window's return
        // to the menu. At 1,000 lines the save's own encoder (the file's
        // breaks, escapes and limits, one unit at a time) and the window's
        // busy cursor and list reads are a fifth more; at every size the
        // encoder's one pass unit by unit, where save_floor leaves the box's
        // separators as they are to Qt's vectorised toUtf8, costs a few per
        // cent (see README.md).
        all.push_back({"save/" + n,
                       {"save_floor/" + n, "safe_save_floor/" + n, "menu_floor"},
                       n == sizes.front() ? 1.2 : 1.1});
        all.push_back({"save/" + n, {"safe_save_floor/" + n}, 0.0});
        // A question costs about what appending its two lines costs, at any size.
        for (const std::string& question : questions) {
            all.push_back({question + "/" + n, at(floorOf(question), n), 1.5, false, 0.05});
        }
        // Neither a toy met last nor an edit just made sends a question back over
        // the lines. At 1,000 lines reading them all costs less than appending
        // the answer, so there these two are held to the questions' own goal.
        for (const std::string question : {"query_last_toy", "query_after_edit"}) {
            if (n == sizes.front()) {
                all.push_back({question + "/" + n, at(floorOf(question), n), 1.5, false, 0.05});
            } else {
                all.push_back({question + "/" + n, {"read_floor/" + n}, 1.5});
            }
        }
        all.push_back({"typing/" + n, {"typing_floor/" + n}, 1.1});
        // The first step after a load costs what the second does, but for
        // laying out the screenful of lines the box shows, which the second
        // finds laid out (see bench/README.md).
        all.push_back(
            {"first_add_after_load/" + n, {"second_add_after_load/" + n}, 1.5, false, 1.0});
        all.push_back(
            {"reopen_after_load/" + n, {"second_reopen_after_load/" + n}, 1.5, false, 1.0});
    }
    // The after-load steps also at 1,600,000 lines, where the first Add used
    // to take 0.6 s and 525 MB.
    all.push_back(
        {"first_add_after_load/1600000", {"second_add_after_load/1600000"}, 1.5, false, 1.0});
    all.push_back(
        {"reopen_after_load/1600000", {"second_reopen_after_load/1600000"}, 1.5, false, 1.0});
    // A file of nothing but breaks costs what Qt's document takes for as many
    // blocks, at each size (see bench/README.md: that grows per block).
    for (const std::string n : {"65536", "262144", "1048576", "4194304"}) {
        all.push_back({"load_breaks/" + n, {"load_breaks_floor/" + n}, 1.3});
    }
    // The window's own documents, delegate, first resize and guards cost
    // what the bare floor has not (see bench/README.md).
    all.push_back({"window_create", {"window_floor"}, 1.3});
    all.push_back({"toy_pick/1000000", {"toy_pick/1000"}, 2.0});
    all.push_back({"screen_reader_reading/1000000", {"screen_reader_reading/1000"}, 4.0});
    // A screen reader's question over the whole record box answers within 50 ms;
    // where a range is on screen is asked of every offset by Qt's own bridge,
    // which alone takes more: it costs at most twice what the bridge spends.
    all.push_back({"screen_reader_whole_text/1000000", {}, 1.0, false, 50});
    all.push_back({"screen_reader_range_extents/1000000",
                   {"screen_reader_range_extents_floor/1000000"},
                   2.0});
    std::vector<std::string> grown{"load", "save"};
    grown.insert(grown.end(), questions.begin(), questions.end());
    for (const std::string& name : grown) {
        all.push_back({name, floorOf(name), 1.2, true});
    }
    // Reopening has no floor of its own: its growth is shown beside reading the text's.
    all.push_back({"reopen_first", {"read_floor"}, 0.0, true});
    return all;
}

std::string joined(const std::vector<std::string>& names) {
    std::string all;
    for (const std::string& name : names) {
        all += (all.empty() ? "" : "+") + name;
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
    const auto timeOf = [this](const std::vector<std::string>& names) -> std::optional<double> {
        double total = 0;
        for (const std::string& name : names) {
            const auto found = seconds_.find(name);
            if (found == seconds_.end()) {
                return std::nullopt;
            }
            total += found->second;
        }
        return total;
    };
    char line[200];
    bool header = false;
    int missed = 0;
    for (const Goal& goal : goals()) {
        std::optional<double> measured;
        std::optional<double> reference;
        std::string measuredName = goal.measured;
        std::string referenceName = joined(goal.reference);
        if (goal.growth) {
            // Times here are the growth factors from 100,000 to 1,000,000 lines.
            const auto large = timeOf({goal.measured + "/1000000"});
            const auto small = timeOf({goal.measured + "/100000"});
            const auto largeFloor = timeOf(at(goal.reference, "1000000"));
            const auto smallFloor = timeOf(at(goal.reference, "100000"));
            if (large && small && largeFloor && smallFloor) {
                measured = *large / *small;
                reference = *largeFloor / *smallFloor;
            }
            measuredName += " growth";
            referenceName += " growth";
        } else {
            measured = timeOf({goal.measured});
            reference = timeOf(goal.reference);
        }
        if (!measured || !reference) {
            continue;
        }
        if (!header) {
            std::snprintf(line, sizeof line, "\n%-24s %-34s %12s %12s %7s %6s\n", "case", "against",
                          "ms (x)", "ms (x)", "ratio", "limit");
            out << line;
            header = true;
        }
        const double scale = goal.growth ? 1.0 : 1e3;
        if (goal.allowanceMs > 0) {
            // Both sides of measured <= limit x reference + allowance, against 1.
            char limited[100];
            std::snprintf(limited, sizeof limited, "%.1fx%s+%.2fms", goal.limit,
                          referenceName.c_str(), goal.allowanceMs);
            const double bound = goal.limit * *reference + goal.allowanceMs / 1e3;
            const double ratio = *measured / bound;
            const bool met = ratio <= 1.0;
            missed += met ? 0 : 1;
            std::snprintf(line, sizeof line, "%-24s %-34s %12.4f %12.4f %7.3f %6.2f %s\n",
                          measuredName.c_str(), limited, *measured * scale, bound * scale, ratio,
                          1.0, met ? "met" : "MISSED");
            out << line;
            continue;
        }
        const double ratio = *measured / *reference;
        if (goal.limit == 0) {
            std::snprintf(line, sizeof line, "%-24s %-34s %12.4f %12.4f %7.3f %6s (shown)\n",
                          measuredName.c_str(), referenceName.c_str(), *measured * scale,
                          *reference * scale, ratio, "-");
            out << line;
            continue;
        }
        const bool met = ratio <= goal.limit;
        missed += met ? 0 : 1;
        std::snprintf(line, sizeof line, "%-24s %-34s %12.4f %12.4f %7.3f %6.2f %s\n",
                      measuredName.c_str(), referenceName.c_str(), *measured * scale,
                      *reference * scale, ratio, goal.limit, met ? "met" : "MISSED");
        out << line;
    }
    // Loads of unusual files grow with their size: the time per byte at the
    // largest size against that at the smallest.
    for (const std::string name : {"load_long_line", "load_breaks"}) {
        std::map<long long, double> perByte;
        for (const auto& [measured, seconds] : seconds_) {
            if (measured.starts_with(name + "/")) {
                const long long size = std::stoll(measured.substr(name.size() + 1));
                perByte[size] = seconds / double(size);
            }
        }
        if (perByte.size() < 2) {
            continue;
        }
        const auto& [smallSize, small] = *perByte.begin();
        const auto& [largeSize, large] = *perByte.rbegin();
        const double ratio = large / small;
        // A file of breaks is held to load_breaks_floor at each size instead:
        // Qt's document itself grows per block (see README.md).
        const bool shownOnly = name == "load_breaks";
        const bool met = ratio <= perByteGrowthLimit;
        missed += met || shownOnly ? 0 : 1;
        const char* verdict = met ? "met" : "MISSED";
        if (shownOnly) {
            verdict = "(shown)";
        }
        std::snprintf(line, sizeof line, "%-22s %-34s %12.4f %12.4f %7.3f %6.2f %s\n",
                      (name + "/" + std::to_string(largeSize) + " per byte").c_str(),
                      (name + "/" + std::to_string(smallSize) + " per byte").c_str(), large * 1e9,
                      small * 1e9, ratio, perByteGrowthLimit, verdict);
        out << (header ? "" : "\n") << line;
        header = true;
    }
    if (header) {
        out << (missed == 0 ? "every goal met" : "some goals missed") << std::endl;
    }
}

} // namespace bench
