#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <limits>
#include <source_location>
#include <string>
#include <string_view>

// A benchmark's target, reported without SkipWithError: with
// --benchmark_repetitions, Debian 12's Google Benchmark (1.7.1) crashes while
// it computes the aggregates once a repetition was skipped with an error (a
// segmentation fault when it was the first, an abort otherwise). Every
// repetition that reports sets the counter "target_missed" (1 or 0), so the
// aggregates tell how many missed; a miss also names its target in the
// run's label and on standard error, which aggregates-only output still
// shows (the aggregates drop a label that differs between repetitions).
//
// The library also aborts when a benchmark leaves its loop early (break or
// return inside it) or with its timing paused, so a failure inside the loop
// body ends that iteration with continue, timing running, and skips the work
// of the iterations left.
namespace BenchTarget {

// The benchmark's function, from where report was called: State has no
// name in 1.7.1. GCC spells it "void {anonymous}::BM_Name(benchmark::State&)".
inline std::string_view callerName(const std::source_location& where)
{
    std::string_view name = where.function_name();
    name = name.substr(0, name.find('('));
    const auto start = name.find_last_of(": ");
    return start == std::string_view::npos ? name : name.substr(start + 1);
}

// Reports whether this repetition met target (what must hold, or why it
// cannot); answers met.
inline bool report(benchmark::State& state, bool met, const std::string& target,
                   const std::source_location& where = std::source_location::current())
{
    state.counters["target_missed"] = met ? 0 : 1;
    if (!met) {
        state.SetLabel("missed: " + target);
        const std::string_view name = callerName(where);
        std::fprintf(stderr, "%.*s missed a target: %s\n", int(name.size()), name.data(), target.c_str());
    }
    return met;
}

// A repetition that checked what it needs before its loop and can measure:
// target_missed 0, as every repetition must set the same counters.
inline void measured(benchmark::State& state)
{
    state.counters["target_missed"] = 0;
}

// A repetition that cannot measure: reported as a miss, then its loop run
// out without measuring, as the library wants of every benchmark that
// returns. Call it before the benchmark's loop, then return. Where the
// library picks the iteration count, an empty loop drives it up to its limit
// (about a second of nothing), and later repetitions run the count the first
// one settled on.
inline void cannotMeasure(benchmark::State& state, const std::string& why,
                          const std::source_location& where = std::source_location::current())
{
    report(state, false, why, where);
    for (auto _ : state) {
    }
}

// Sets figures this repetition could not measure to nan, so that it sets
// the same counters as the others and their aggregates show nan rather than
// averaging fewer repetitions in silence.
inline void notMeasured(benchmark::State& state, std::initializer_list<const char*> figures)
{
    for (const char* figure : figures)
        state.counters[figure] = std::numeric_limits<double>::quiet_NaN();
}

} // namespace BenchTarget
