// Running a batch's jobs in worker processes: each job in a child of its own
// (a crash or a failure stays in that job), at most `workers` at a time, one
// progress line for the whole batch, and a summary of what failed and why.
#ifndef KESTRIVOX_TOOLS_BATCH_RUNNER_H
#define KESTRIVOX_TOOLS_BATCH_RUNNER_H

#include <string>
#include <vector>

#include "tools/batch_manifest.h"

namespace kestrivox::tools {

struct BatchOutcome {
    int done = 0;     // ran and succeeded
    int skipped = 0;  // already complete
    struct Failure {
        int line;
        std::string out;
        std::string reason;
    };
    std::vector<Failure> failed;
    int signal = 0;  // set when the batch was interrupted
};

// Runs one job in this process (as `kestrivox ARGS` would) and, on success,
// writes its stamp; returns the command's exit status.
int RunJobHere(const BatchJob& job);

// Runs every job not yet complete (all of them with `force`).
BatchOutcome RunBatch(const std::vector<BatchJob>& jobs, int workers, bool force, bool progress);

// Cores this process may run on.
int AvailableCores();

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_BATCH_RUNNER_H
