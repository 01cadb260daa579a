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
            const auto goal = run.counters.find("goal_us");
            if (run.error_occurred || goal == run.counters.end())
                continue;
            const double micros = run.GetAdjustedRealTime();
            summary.push_back(run.benchmark_name() + ": " + std::to_string(micros) + " us (goal: under "
                              + std::to_string(int(goal->second.value)) + " us) "
                              + (micros < goal->second.value ? "met" : "MISSED"));
        }
    }
    std::vector<std::string> summary;
};
