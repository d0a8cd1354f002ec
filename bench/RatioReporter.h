/*
 * Keeps one time per benchmark while the console table prints, then hands itself to a callback
 * that prints ratios between those times. The library calls ReportRuns as benchmarks finish and
 * Finalize once at the end, so the callback finds the maps filled. A median replaces the single
 * runs recorded under the same name.
 */
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>

// The console report, plus each benchmark's time (the median when repeated, real or CPU time) and
// counters, so a summary can print the ratios a goal is stated in. Benchmarks are named
// "function" or "function/args".
class RatioReporter : public benchmark::ConsoleReporter {
public:
    enum class Time { real, cpu };
    using Summary = std::function<void(const RatioReporter &)>;

    explicit RatioReporter(Summary summary, Time time = Time::real) : m_summary(std::move(summary)), m_time(time) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const auto &r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            // Built from function and args alone, so a suffix the library adds for an option such
            // as UseRealTime stays out of the lookup name.
            const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            // Single runs overwrite each other until a median for the name arrives. Other
            // aggregates, such as the mean, are passed over.
            if (!median && !(r.run_type == Run::RT_Iteration && !m_medians.count(name)))
                continue;
            if (median)
                m_medians[name] = true;
            // Per iteration and in the benchmark's own unit: 30 ms is kept as 30, so both sides of
            // a ratio need the same Unit.
            m_seconds[name] = m_time == Time::real ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
            for (const auto &[counter, value] : r.counters)
                m_counters[name + "." + counter] = value.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (m_summary)
            m_summary(*this);
    }

    std::optional<double> time(const std::string &name) const
    {
        const auto it = m_seconds.find(name);
        return it == m_seconds.end() ? std::nullopt : std::optional<double>(it->second);
    }
    std::optional<double> counter(const std::string &name, const std::string &counter) const
    {
        const auto it = m_counters.find(name + "." + counter);
        return it == m_counters.end() ? std::nullopt : std::optional<double>(it->second);
    }
    bool repeated() const { return !m_medians.empty(); }
    // "label: 1.23x", when both were measured.
    void printRatio(const char *label, const std::string &over, const std::string &under) const
    {
        // Prints nothing when either side was filtered out or failed. Times of 30 over 20 print
        // 1.50x.
        if (const auto a = time(over), b = time(under); a && b)
            std::printf("%s%s: %.2fx\n", label, repeated() ? " (medians)" : "", *a / *b);
    }

private:
    Summary m_summary;
    Time m_time;
    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_counters;
    std::map<std::string, bool> m_medians;
};
