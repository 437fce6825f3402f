#pragma once

// The console reporter every benchmark uses: it keeps each benchmark's time per iteration (the
// shortest of its repetitions) so main() can print the ratios against the baseline measured in
// the same run.
//
// A baseline that is the engine's floor for the same work is judged by one rule (judgeFloor):
// the program's time over the floor's must lie between FloorLeast and the benchmark's goal.
// Below FloorLeast the "floor" does more work than the program, so it is no floor; above the
// goal the program is too slow. Either way the benchmark exits non-zero (exitCode()).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

/// benchmark::Initialize with the repetitions of all benchmarks run in a random interleaved
/// order unless the command line says otherwise: a floor and the program it is compared with
/// then meet the same load of a shared machine, instead of one running while a build is busy
/// and the other after it.
inline void initializeInterleaved(int *argc, char **argv)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static std::vector<char *> args;
    args.assign(argv, argv + *argc);
    bool given = false;
    for (const char *a : args)
        given = given || std::string(a).rfind("--benchmark_enable_random_interleaving", 0) == 0;
    if (!given)
        args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    // What Initialize did not take stays for ReportUnrecognizedArguments.
    *argc = count;
    std::copy(args.begin(), args.begin() + count + 1, argv);
}

/// The least ratio of program to floor that can be true: the program does at least the floor's
/// work, and a run on a shared machine varies by some tenths.
constexpr double FloorLeast = 0.8;

/// How many floor comparisons of this run failed.
inline int &floorFailures()
{
    static int failures = 0;
    return failures;
}

/// 0 when every floor comparison of the run held, 1 otherwise: main() returns it.
inline int exitCode()
{
    return floorFailures() == 0 ? 0 : 1;
}

/// Prints the floor's and the program's figures and their ratio, and counts a failure when the
/// ratio lies outside [FloorLeast, goal]. Times are seconds for the same work; `items` (lines,
/// rows, members...) named by `unit` gives the rates, 0 prints times only. Returns whether the
/// ratio held.
inline bool judgeFloor(const char *what, double programSeconds, double floorSeconds, double items,
                       const char *unit, double goal)
{
    if (programSeconds <= 0 || floorSeconds <= 0) {
        std::printf("%s: not measured\n", what);
        ++floorFailures();
        return false;
    }
    const double ratio = programSeconds / floorSeconds;
    if (items > 0)
        std::printf("%s: floor %.4g %s/s (%.3f ms), program %.4g %s/s (%.3f ms)\n", what,
                    items / floorSeconds, unit, floorSeconds * 1e3, items / programSeconds, unit,
                    programSeconds * 1e3);
    else
        std::printf("%s: floor %.3f ms, program %.3f ms\n", what, floorSeconds * 1e3,
                    programSeconds * 1e3);
    const char *verdict = "";
    bool held = true;
    if (ratio < FloorLeast) {
        verdict = "  FAILED: the floor does more work than the program";
        held = false;
    } else if (ratio > goal) {
        verdict = "  FAILED: goal missed";
        held = false;
    }
    std::printf("%s: program / floor = %.3f (goal %g .. %g)%s\n", what, ratio, FloorLeast, goal,
                verdict);
    if (!held)
        ++floorFailures();
    return held;
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                // Of repetitions the shortest stands: on a shared machine the others waited.
                const std::string name = run.benchmark_name();
                const double t = run.GetAdjustedRealTime();
                const auto known = times.find(name);
                if (known != times.end() && known->second <= t)
                    continue;
                times[name] = t;
                seconds[name] = t / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    /// The time of the first benchmark whose name starts with `prefix`; 0 when none ran.
    double time(const char *prefix) const
    {
        return first(times, prefix);
    }
    /// That time in seconds.
    double secondsOf(const char *prefix) const
    {
        return first(seconds, prefix);
    }
    /// Prints "<what> = <ratio> (goal <= <goal>)" for two benchmarks that both ran.
    void printRatio(const char *what, const char *measured, const char *baseline, double goal) const
    {
        const double m = time(measured), b = time(baseline);
        if (m > 0 && b > 0)
            std::printf("%s = %.3f (goal <= %g)\n", what, m / b, goal);
    }
    /// judgeFloor for two benchmarks of this run: `measured` the program, `floor` the engine's
    /// floor for the same work, each iteration `items` `unit` (0: times only).
    bool judge(const char *what, const char *measured, const char *floor, double goal,
               double items, const char *unit) const
    {
        return judgeFloor(what, secondsOf(measured), secondsOf(floor), items, unit, goal);
    }
    std::map<std::string, double> times;
    std::map<std::string, double> seconds;

private:
    static double first(const std::map<std::string, double> &values, const char *prefix)
    {
        for (const auto &[name, t] : values) {
            if (name.rfind(prefix, 0) == 0)
                return t;
        }
        return 0;
    }
};

} // namespace bench
