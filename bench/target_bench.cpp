// Checks of how a missed target is reported, run with the rest so that every
// run of the program goes through the aggregates the library once crashed
// on: each registers five repetitions of which one misses, and the program
// must still reach its end, with "target_missed" at a mean of 0.2 and one
// "missed a target" line on standard error for each. A few microseconds each.
#include "Target.h"

#include <benchmark/benchmark.h>

namespace {

// Misses inside its loop in the first repetition, as the link benchmarks do
// (a segmentation fault once, when that repetition was skipped with an error).
void BM_ATargetMissedInOneRepetitionIsReported(benchmark::State& state)
{
    static int repetition = 0;
    const bool first = repetition++ == 0;
    int sum = 0;
    for (auto _ : state) {
        if (first) {
            BenchTarget::report(state, false, "every repetition but the first (the first misses on purpose)");
            continue;
        }
        benchmark::DoNotOptimize(sum += 1);
        BenchTarget::report(state, true, "every repetition but the first (the first misses on purpose)");
    }
}
BENCHMARK(BM_ATargetMissedInOneRepetitionIsReported)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

// Cannot measure in the third repetition, before its loop (an abort once,
// when a later repetition was skipped with an error).
void BM_ARepetitionThatCannotMeasureIsReported(benchmark::State& state)
{
    static int repetition = 0;
    if (repetition++ == 2) {
        BenchTarget::cannotMeasure(state, "the third repetition cannot measure, on purpose");
        return;
    }
    BenchTarget::measured(state);
    int sum = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sum += 1);
}
BENCHMARK(BM_ARepetitionThatCannotMeasureIsReported)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

} // namespace
