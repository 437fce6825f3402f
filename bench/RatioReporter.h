#pragma once

// The console reporter every benchmark uses: it keeps each benchmark's time per iteration (the
// shortest of its repetitions, wall clock and CPU) so main() can print the ratios against the
// baseline measured in the same run.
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

/// How a floor and the program compared with it run, with BENCHMARK(...)->Apply(comparedRuns):
/// first half a second untimed, so the engine's page cache holds what either reads; then five
/// repetitions of a second each, interleaved with the other benchmarks' (initializeInterleaved),
/// of which the shortest counts; timed by the wall clock and by the CPU time of the whole
/// process (RatioReporter::judgeCpu).
inline void comparedRuns(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->MinWarmUpTime(0.5)
        ->MinTime(1.0)
        ->Repetitions(5);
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
                       const char *unit, double goal, const char *clock = "")
{
    if (programSeconds <= 0 || floorSeconds <= 0) {
        std::printf("%s: not measured\n", what);
        ++floorFailures();
        return false;
    }
    const double ratio = programSeconds / floorSeconds;
    if (items > 0)
        std::printf("%s: floor %.4g %s/s (%.3f ms%s), program %.4g %s/s (%.3f ms%s)\n", what,
                    items / floorSeconds, unit, floorSeconds * 1e3, clock, items / programSeconds,
                    unit, programSeconds * 1e3, clock);
    else
        std::printf("%s: floor %.3f ms%s, program %.3f ms%s\n", what, floorSeconds * 1e3, clock,
                    programSeconds * 1e3, clock);
    const char *verdict = "";
    bool held = true;
    if (ratio < FloorLeast) {
        verdict = "  FAILED: the floor does more work than the program";
        held = false;
    } else if (ratio > goal) {
        verdict = "  FAILED: goal missed";
        held = false;
    }
    std::printf("%s: program / floor%s = %.3f (goal %g .. %g)%s\n", what, clock, ratio, FloorLeast,
                goal, verdict);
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
                const double cpu = run.GetAdjustedCPUTime();
                const auto knownCpu = cpuSeconds.find(name);
                if (knownCpu == cpuSeconds.end() ||
                    cpu / benchmark::GetTimeUnitMultiplier(run.time_unit) < knownCpu->second)
                    cpuSeconds[name] = cpu / benchmark::GetTimeUnitMultiplier(run.time_unit);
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
    double time(const char *prefix) const { return first(times, prefix); }
    /// That time in seconds.
    double secondsOf(const char *prefix) const { return first(seconds, prefix); }
    /// Prints "<what> = <ratio> (goal <= <goal>)" for two benchmarks that both ran.
    void printRatio(const char *what, const char *measured, const char *baseline, double goal) const
    {
        const double m = time(measured), b = time(baseline);
        if (m > 0 && b > 0)
            std::printf("%s = %.3f (goal <= %g)\n", what, m / b, goal);
    }
    /// judgeFloor for two benchmarks of this run: `measured` the program, `floor` the engine's
    /// floor for the same work, each iteration `items` `unit` (0: times only).
    bool judge(const char *what, const char *measured, const char *floor, double goal, double items,
               const char *unit) const
    {
        return judgeFloor(what, secondsOf(measured), secondsOf(floor), items, unit, goal);
    }
    /// judge on the CPU time of the whole process, for benchmarks that measure it
    /// (MeasureProcessCPUTime): the engine's own threads count, the waits of a busy machine for
    /// a free core do not. The wall-clock figures are printed beside it.
    bool judgeCpu(const char *what, const char *measured, const char *floor, double goal,
                  double items, const char *unit) const
    {
        const double m = secondsOf(measured), f = secondsOf(floor);
        if (m > 0 && f > 0)
            std::printf("%s: wall clock: floor %.3f ms, program %.3f ms, program / floor = %.3f\n",
                        what, f * 1e3, m * 1e3, m / f);
        return judgeFloor(what, first(cpuSeconds, measured), first(cpuSeconds, floor), items, unit,
                          goal, " of CPU");
    }
    std::map<std::string, double> times;
    std::map<std::string, double> seconds;
    /// The shortest CPU time of each benchmark's repetitions, in seconds.
    std::map<std::string, double> cpuSeconds;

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
