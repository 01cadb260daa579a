#pragma once

// A console reporter that prints, after the usual table, each figure beside the goal that its
// benchmark put into the "goal_us" counter.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto goalCounter = run.counters.find("goal_us");
            if (run.error_occurred || goalCounter == run.counters.end())
                continue;
            // A spread is no time to hold against a goal.
            if (run.aggregate_name == "stddev" || run.aggregate_name == "cv")
                continue;
            // The figure in the benchmark's own unit, the goal converted to it.
            const double figure = run.GetAdjustedRealTime();
            const double goal = goalCounter->second.value * 1e-6
                                * benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string unit = benchmark::GetTimeUnitString(run.time_unit);
            summary.push_back(run.benchmark_name() + ": " + std::to_string(figure) + " " + unit
                              + " (goal: under " + std::to_string(goal) + " " + unit + ") "
                              + (figure < goal ? "met" : "MISSED"));
        }
    }
    std::vector<std::string> summary;
};
