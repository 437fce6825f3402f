#pragma once

// The console reporter every benchmark uses: it keeps each benchmark's time per iteration so
// main() can print the ratios against the baseline measured in the same run.

#include <benchmark/benchmark.h>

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
    std::map<std::string, double> times;
};

} // namespace bench
