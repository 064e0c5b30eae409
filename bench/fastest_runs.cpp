/*
 * Passes each report on to the console and folds it into one record per benchmark name, which the
 * lookups read back.
 */
#include "bench/fastest_runs.h"

#include <unistd.h>

#include <cstdio>

#include "bench/fastest_sample.h"

namespace kestrivox::bench {

FastestRunReporter::FastestRunReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

void FastestRunReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // With repetitions the library also reports aggregates, and a small stddev would win as
        // the fastest time.
        if (run.run_type != Run::RT_Iteration) continue;
        // Keyed without suffixes such as /min_time:0.100, so the registered name finds it; a
        // failed run gets a record too.
        FastestRun& r = runs_[run.run_name.function_name];
        // An error after a finished run changes nothing: 120, error, 90 leaves ok true and ns 90.
        if (run.error_occurred) {
            if (!r.ok) r.error = run.error_message;
            continue;
        }
        // A sampled benchmark's fastest sample, else the run's mean per iteration.
        const auto sample = run.counters.find(kFastestSampleCounter);
        const double ns = sample != run.counters.end() ? sample->second.value : run.GetAdjustedRealTime();
        if (!r.ok || ns < r.ns) r.ns = ns;
        r.ok = true;
        r.error.clear();
    }
    ConsoleReporter::ReportRuns(runs);
}

const FastestRun* FastestRunReporter::Find(const std::string& name) const {
    const auto it = runs_.find(name);
    return it == runs_.end() ? nullptr : &it->second;
}

const FastestRun* FastestRunReporter::Finished(const std::string& name) const {
    const FastestRun* r = Find(name);
    return r != nullptr && r->ok ? r : nullptr;
}

}  // namespace kestrivox::bench
