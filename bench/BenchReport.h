#pragma once
// Summary lines for bench/run.sh. A benchmark program uses JM_BENCH_MAIN() instead of
// BENCHMARK_MAIN(); each benchmark may call Figure() for a value worth printing, Compare()
// declares "fast is X times faster than reference" from the two benchmarks' mean real times, and
// Ratio() records a ratio the benchmark worked out itself.
// After the run the program prints, last:
//   NAME: VALUE UNIT
//   NAME ratio: X.XX

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace jm::bench {

struct Summary {
    struct FigureLine {
        std::string name;
        double value;
        std::string unit;
    };
    struct Comparison {
        std::string name, fast, reference;
    };
    struct TimeLine {
        std::string name, benchmark, unit;
    };
    std::vector<FigureLine> figures;
    std::vector<TimeLine> times;
    std::vector<Comparison> comparisons;
    std::vector<FigureLine> ratios;           // worked out by the benchmarks themselves
    std::map<std::string, double> realTimeNs; // by benchmark name
};

inline Summary& Collected() {
    static Summary s;
    return s;
}

// Records a figure (printed once, the last value wins).
inline void Figure(const std::string& name, double value, const std::string& unit) {
    for (auto& f : Collected().figures)
        if (f.name == name) {
            f.value = value;
            f.unit = unit;
            return;
        }
    Collected().figures.push_back({name, value, unit});
}

// Prints the mean real time of benchmark `benchmark` as a figure, in "ms" or "us".
inline void TimeFigure(const std::string& name, const std::string& benchmark,
                       const std::string& unit = "ms") {
    Collected().times.push_back({name, benchmark, unit});
}

// Records a ratio a benchmark worked out itself (printed once, the last value wins).
inline void Ratio(const std::string& name, double value) {
    for (auto& r : Collected().ratios)
        if (r.name == name) {
            r.value = value;
            return;
        }
    Collected().ratios.push_back({name, value, ""});
}

// Declares a ratio: how many times faster benchmark `fast` ran than `reference`.
inline void Compare(const std::string& name, const std::string& fast, const std::string& reference) {
    Collected().comparisons.push_back({name, fast, reference});
}

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
                Collected().realTimeNs[r.run_name.function_name] =
                    r.GetAdjustedRealTime() * ToNs(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }

private:
    static double ToNs(benchmark::TimeUnit u) {
        switch (u) {
        case benchmark::kSecond:
            return 1e9;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kMicrosecond:
            return 1e3;
        default:
            return 1.0;
        }
    }
};

inline void PrintSummary() {
    const Summary& s = Collected();
    for (const auto& f : s.figures)
        std::printf("%s: %.3f %s\n", f.name.c_str(), f.value, f.unit.c_str());
    for (const auto& t : s.times) {
        auto it = s.realTimeNs.find(t.benchmark);
        if (it == s.realTimeNs.end()) continue;
        const double scale = t.unit == "us" ? 1e-3 : t.unit == "s" ? 1e-9 : 1e-6;
        std::printf("%s: %.3f %s\n", t.name.c_str(), it->second * scale, t.unit.c_str());
    }
    for (const auto& c : s.comparisons) {
        auto fast = s.realTimeNs.find(c.fast), ref = s.realTimeNs.find(c.reference);
        if (fast == s.realTimeNs.end() || ref == s.realTimeNs.end() || fast->second <= 0) continue;
        std::printf("%s ratio: %.2f\n", c.name.c_str(), ref->second / fast->second);
    }
    for (const auto& r : s.ratios)
        std::printf("%s ratio: %.2f\n", r.name.c_str(), r.value);
}

} // namespace jm::bench

#define JM_BENCH_MAIN()                                                                                      \
    int main(int argc, char** argv) {                                                                        \
        benchmark::Initialize(&argc, argv);                                                                  \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;                                    \
        jm::bench::CollectingReporter reporter;                                                              \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                                        \
        benchmark::Shutdown();                                                                               \
        jm::bench::PrintSummary();                                                                           \
        return 0;                                                                                            \
    }
