// Runs checks one after another, each in a forked child process by default,
// so that a crash or a hang of the module becomes that check's failure.
#ifndef KESTRIVOX_TOOLS_VALIDATE_CHECK_RUNNER_H
#define KESTRIVOX_TOOLS_VALIDATE_CHECK_RUNNER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/validate/check_context.h"

namespace kestrivox::validate {

struct RunOptions {
    std::string modulePath;
    uint64_t seed = 1;
    int level = 3;
    bool fork = true;
    int timeoutSeconds = 600;  // per check, forked checks only
};

struct CheckOutcome {
    std::string name;
    bool passed = false;
    std::string detail;  // failure messages, or a summary of a pass
    double seconds = 0.0;
};

struct RunReport {
    std::vector<CheckOutcome> outcomes;
    Figures figures;
    int passed = 0;
    int failed = 0;
};

// Runs `checks` and prints one line per check to `out` (null: print nothing)
// as each finishes.
RunReport RunChecks(const RunOptions& options, const std::vector<CheckDefinition>& checks, std::FILE* out);

// Runs one check in the calling process.
CheckOutcome RunCheckInProcess(const RunOptions& options, const CheckDefinition& check, Figures& figures);

}  // namespace kestrivox::validate

#endif  // KESTRIVOX_TOOLS_VALIDATE_CHECK_RUNNER_H
