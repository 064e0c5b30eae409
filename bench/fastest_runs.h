// The fastest run of every benchmark: Google Benchmark's console output
// (colours only on a terminal, so a log file stays plain text), and per
// benchmark name the time per iteration of its fastest run (for a benchmark
// run by RunSampled, the fastest sample of all its runs). On a shared machine
// a benchmark runs several turns or repetitions and the fastest is the one
// least disturbed by other load.
#ifndef KESTRIVOX_BENCH_FASTEST_RUNS_H
#define KESTRIVOX_BENCH_FASTEST_RUNS_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kestrivox::bench {

struct FastestRun {
    bool ok = false;    // at least one run finished
    double ns = 0.0;    // the fastest one's time per iteration, in nanoseconds
    std::string error;  // why a run failed, while none has finished
};

class FastestRunReporter : public benchmark::ConsoleReporter {
public:
    FastestRunReporter();
    void ReportRuns(const std::vector<Run>& runs) override;

    // The record of `name`: null when no run of it was reported.
    const FastestRun* Find(const std::string& name) const;
    // The same when a run of it finished, else null.
    const FastestRun* Finished(const std::string& name) const;

private:
    std::map<std::string, FastestRun> runs_;
};

}  // namespace kestrivox::bench

#endif  // KESTRIVOX_BENCH_FASTEST_RUNS_H
