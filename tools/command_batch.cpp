// kestrivox batch MANIFEST [--jobs N]: many process or scene jobs in worker
// processes; a rerun skips the jobs whose outputs are complete.
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "tools/batch_manifest.h"
#include "tools/batch_runner.h"
#include "tools/cli_common.h"
#include "tools/commands.h"

namespace kestrivox::tools {

namespace {

void PrintHelp() {
    std::printf(
        "Usage: kestrivox batch MANIFEST [--jobs N] [--force] [-q]\n"
        "       kestrivox batch MANIFEST --job K      (only job K, in this process)\n"
        "       kestrivox batch MANIFEST --list\n\n"
        "Runs every job of MANIFEST, a CSV file whose first row names the columns:\n"
        "  process jobs: in,out and any option of 'kestrivox process' by its name without the dashes\n"
        "                (mics, spacing, direction, sweep, layout, channel, frame, format, align,\n"
        "                direction-track, plot, module); an empty cell leaves the option out\n"
        "  scene jobs:   scene,out and optionally truth, format, align, module\n"
        "Relative paths start at the manifest's folder; empty lines and lines starting with # are skipped.\n\n"
        "Each job runs in a worker process of its own, N at a time. Every output is written under a\n"
        "temporary name and renamed when complete; a finished job then leaves OUT.kestrivox-job, a stamp\n"
        "of its command line, its inputs (size and time) and its outputs. A rerun skips every job whose\n"
        "stamp still matches, so an interrupted batch resumes where it stopped. A job that fails is\n"
        "reported with its reason and does not stop the others.\n\n"
        "Options:\n"
        "  --jobs N            worker processes, 1 to 1024 (default: the cores this process may use)\n"
        "  --force             run every job, complete or not\n"
        "  --job K             run only job K (1 = the first row after the header) here, as a worker\n"
        "                      on another machine would; a complete job is skipped, and says so on\n"
        "                      standard output ('complete: ...')\n"
        "  --list              print each job's number, state (complete or pending) and OUT, and stop\n"
        "  -q, --quiet         no progress bar and no summary\n"
        "  -h, --help          this help\n\n"
        "Exit status: 0 when every job succeeded or was complete, 1 when any job failed (the summary\n"
        "lists them), 2 for a usage error, 128 + N when interrupted by signal N.\n");
}

}  // namespace

int RunBatch(const std::vector<std::string>& args) {
    ParsedArgs parsed("batch", args,
                      {{"--jobs", "-j", "N"},
                       {"--job", nullptr, "K"},
                       {"--force", nullptr, nullptr},
                       {"--list", nullptr, nullptr},
                       {"--quiet", "-q", nullptr},
                       {"--help", "-h", nullptr}});
    if (parsed.Has("--help")) {
        PrintHelp();
        return ExitOk;
    }
    const auto& names = parsed.positionals();
    if (names.empty()) throw UsageError("'kestrivox batch MANIFEST' needs a manifest");
    if (names.size() > 1) throw UsageError("one manifest at a time, not '" + names[1] + "' too");
    const int workers = parsed.Int("--jobs", 1, 1024).value_or(AvailableCores());
    const bool quiet = parsed.Has("--quiet"), force = parsed.Has("--force");
    std::optional<int32_t> only = parsed.Int("--job", 1, INT32_MAX);

    std::vector<BatchJob> jobs = ReadManifest(names[0]);
    if (parsed.Has("--list")) {
        for (std::size_t i = 0; i < jobs.size(); ++i)
            std::printf("%zu\t%s\t%s\n", i + 1, JobComplete(jobs[i]) ? "complete" : "pending",
                        jobs[i].outputs.front().c_str());
        return ExitOk;
    }
    if (only) {
        if (static_cast<std::size_t>(*only) > jobs.size())
            throw UsageError("--job " + std::to_string(*only) + ": the manifest has " + std::to_string(jobs.size()) +
                             " jobs");
        const BatchJob& job = jobs[static_cast<std::size_t>(*only - 1)];
        if (!force && JobComplete(job)) {
            std::printf("complete: job %d (%s) was done before\n", *only, job.outputs.front().c_str());
            return ExitOk;
        }
        return RunJobHere(job);
    }

    BatchOutcome outcome = RunBatch(jobs, workers, force, !quiet && ::isatty(STDERR_FILENO));
    if (outcome.signal) return 128 + outcome.signal;
    if (!quiet || !outcome.failed.empty()) {
        std::printf("batch: %zu jobs: %d done, %d already complete, %zu failed\n", jobs.size(), outcome.done,
                    outcome.skipped, outcome.failed.size());
        for (const auto& f : outcome.failed)
            std::printf("  failed: line %d, %s: %s\n", f.line, f.out.c_str(), f.reason.c_str());
    }
    return outcome.failed.empty() ? ExitOk : ExitFailure;
}

}  // namespace kestrivox::tools
