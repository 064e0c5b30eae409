// A whole validation run as the `kestrivox validate` command prints it: a
// header with the module, level and seed, one line per check, the figures,
// the closing "N passed, N failed" line and, on failure, how to reproduce it.
#ifndef KESTRIVOX_TOOLS_VALIDATE_VALIDATION_H
#define KESTRIVOX_TOOLS_VALIDATE_VALIDATION_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/validate/check_runner.h"

namespace kestrivox::validate {

inline constexpr int MinLevel = 1;
inline constexpr int MaxLevel = 5;

// The checks whose name equals or starts with one of `selection` (all when
// empty); `unknown` receives the names that matched nothing.
std::vector<CheckDefinition> SelectChecks(const std::vector<std::string>& selection, std::vector<std::string>& unknown);

// A seed for runs that name none: differs from run to run.
uint64_t FreshSeed();

// Runs the checks and prints the report to `out`. Returns the report.
RunReport Validate(const RunOptions& options, const std::vector<CheckDefinition>& checks, std::FILE* out);

}  // namespace kestrivox::validate

#endif  // KESTRIVOX_TOOLS_VALIDATE_VALIDATION_H
