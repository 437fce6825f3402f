#pragma once

// The console reporter every benchmark uses: it keeps each benchmark's time per iteration so
// main() can print the ratios against the baseline measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    /// The time of the first benchmark whose name starts with `prefix`; 0 when none ran.
    double time(const char *prefix) const
    {
        for (const auto &[name, t] : times) {
            if (name.rfind(prefix, 0) == 0)
                return t;
        }
        return 0;
    }
    /// Prints "<what> = <ratio> (goal <= <goal>)" for two benchmarks that both ran.
    void printRatio(const char *what, const char *measured, const char *baseline, double goal) const
    {
        const double m = time(measured), b = time(baseline);
        if (m > 0 && b > 0)
            std::printf("%s = %.3f (goal <= %g)\n", what, m / b, goal);
    }
    std::map<std::string, double> times;
};

} // namespace bench
