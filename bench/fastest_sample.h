// A benchmark loop that also keeps the fastest short sample. On a shared
// machine another tenant takes the core in bursts of a few microseconds to a
// second; a run's mean per call then measures how much of the run they took,
// not the code. Timing batches of calls a few microseconds long and keeping
// the fastest measures the code between the bursts, for every engine alike.
#ifndef KESTRIVOX_BENCH_FASTEST_SAMPLE_H
#define KESTRIVOX_BENCH_FASTEST_SAMPLE_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace kestrivox::bench {

// The counter the fastest sample is reported in: nanoseconds per call.
inline constexpr const char* kFastestSampleCounter = "sample_ns";

// Each batch lasts at least this long, so that reading the clock (some 20 ns)
// weighs under 1 %.
inline constexpr double kSampleNs = 4000.0;

// Runs call() on every iteration of state's loop, in batches timed one by
// one, and reports the fastest batch's time per call as kFastestSampleCounter
// (nothing when the run was too short for a sample: the reporter then takes
// the run's mean).
template <typename Call>
void RunSampled(benchmark::State& state, Call&& call) {
    using Clock = std::chrono::steady_clock;
    int64_t batch = 1;  // grown until a batch lasts kSampleNs
    int64_t inBatch = 0;
    bool first = true;  // the first call of a run may differ (an effect's first block, cold caches): never a sample
    double fastest = 0.0;
    bool haveSample = false;
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        call();
        benchmark::ClobberMemory();
        if (++inBatch < batch) continue;
        const Clock::time_point now = Clock::now();
        const double ns = std::chrono::duration<double, std::nano>(now - start).count();
        if (first) {
            first = false;
        } else if (ns < kSampleNs && batch < (int64_t{1} << 20)) {
            batch *= 2;  // too short to time: a calibration batch, not a sample
        } else {
            const double perCall = ns / static_cast<double>(batch);
            fastest = haveSample ? std::min(fastest, perCall) : perCall;
            haveSample = true;
        }
        inBatch = 0;
        start = Clock::now();
    }
    if (haveSample) state.counters[kFastestSampleCounter] = benchmark::Counter(fastest);
}

}  // namespace kestrivox::bench

#endif  // KESTRIVOX_BENCH_FASTEST_SAMPLE_H
