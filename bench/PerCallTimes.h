#pragma once

// Times each call of a benchmark case (one search, one load) for its 95th percentile, which is
// kept per case so main() can print it beside the ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace bench {

/// The 95th percentile of each case's times per call, in milliseconds.
inline std::map<std::string, double> &percentiles()
{
    static std::map<std::string, double> values;
    return values;
}

class PerCallTimes
{
public:
    PerCallTimes(benchmark::State &state, const char *name) : m_state(state), m_name(name) {}
    ~PerCallTimes()
    {
        if (m_ms.empty())
            return;
        std::sort(m_ms.begin(), m_ms.end());
        const double p95 = m_ms[std::min(m_ms.size() - 1, m_ms.size() * 95 / 100)];
        m_state.counters["p95_ms"] = p95;
        percentiles()[m_name] = p95;
    }
    void start() { m_start = std::chrono::steady_clock::now(); }
    void stop()
    {
        m_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start)
                .count());
    }

private:
    benchmark::State &m_state;
    std::string m_name;
    std::vector<double> m_ms;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace bench
