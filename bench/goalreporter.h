#pragma once

// A console reporter that prints, after the usual table, each benchmark's median over repeated
// runs with their spread, beside the goal that the benchmark put into the "goal_us" counter.
// One run says little on a machine with other work: runGoalBenchmarks repeats every benchmark
// (nine times unless the command line says otherwise) and keeps the aggregates.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            Figure &figure = figures[name];
            if (figure.runs == 0)
                order.push_back(name);
            figure.unit = run.time_unit;
            figure.runs = std::max<int>(figure.runs, int(run.repetitions));
            const auto goal = run.counters.find("goal_us");
            if (goal != run.counters.end() && goal->second.value > 0)
                figure.goalUs = goal->second.value;
            const double time = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Iteration)
                figure.last = time;
            else if (run.aggregate_name == "median")
                figure.median = time;
            else if (run.aggregate_name == "stddev")
                figure.stddev = time;
        }
    }

    // The lines after the table: median, spread and goal of each benchmark.
    std::vector<std::string> summary() const
    {
        std::vector<std::string> lines;
        for (const std::string &name : order) {
            const Figure &figure = figures.at(name);
            const double median = figure.median >= 0 ? figure.median : figure.last;
            const std::string unit = benchmark::GetTimeUnitString(figure.unit);
            char line[512];
            int n = std::snprintf(line, sizeof line, "%s: median %.3f %s", name.c_str(), median,
                                  unit.c_str());
            if (figure.stddev >= 0 && median > 0) {
                n += std::snprintf(line + n, sizeof line - size_t(n),
                                   ", spread %.3f %s (standard deviation, %.0f %% of the median)"
                                   " over %d runs",
                                   figure.stddev, unit.c_str(), 100 * figure.stddev / median,
                                   figure.runs);
            }
            if (figure.goalUs > 0) {
                const double goal = figure.goalUs * 1e-6 * benchmark::GetTimeUnitMultiplier(figure.unit);
                std::snprintf(line + n, sizeof line - size_t(n), "; goal under %.3f %s: %s", goal,
                              unit.c_str(), median < goal ? "met" : "MISSED");
            }
            lines.push_back(line);
        }
        return lines;
    }

private:
    struct Figure {
        benchmark::TimeUnit unit = benchmark::kNanosecond;
        double median = -1;
        double stddev = -1;
        double last = 0;
        double goalUs = 0;
        int runs = 0;
    };
    std::map<std::string, Figure> figures;
    std::vector<std::string> order;
};

// Runs the benchmarks the command line selects, each repeated unless it says how often, and prints
// the summary.
inline void runGoalBenchmarks(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        repetitionsGiven = repetitionsGiven || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    static char repetitions[] = "--benchmark_repetitions=9";
    static char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
    if (!repetitionsGiven) {
        args.push_back(repetitions);
        args.push_back(aggregatesOnly);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string &line : reporter.summary())
        std::printf("%s\n", line.c_str());
    benchmark::Shutdown();
}
