// What one check sees while it runs: the module, the seed and the level, a
// place to record failures, the step it is at (so that a crash can say what
// the module was doing) and the running figures of the whole validation.
#ifndef KESTRIVOX_TOOLS_VALIDATE_CHECK_CONTEXT_H
#define KESTRIVOX_TOOLS_VALIDATE_CHECK_CONTEXT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/module_library.h"

namespace kestrivox::validate {

// Totals over a validation run, also for checks whose process crashed.
struct Figures {
    uint64_t operations = 0;           // calls into the effect
    uint64_t processCalls = 0;         // Process calls among them
    uint64_t hostileInputs = 0;        // out-of-contract or extreme arguments tried
    uint64_t faultsInjected = 0;       // allocations made to fail
    uint64_t instancesLoaded = 0;      // successful LoadEffect calls
    uint64_t instancesConcurrent = 0;  // most instances processing at the same time
    uint64_t samplesCompared = 0;      // output samples checked against the reference model
};

// Shared between a forked check and the validator (an anonymous shared
// mapping), or plain memory when checks run in-process. Written without
// allocation, so it survives a crash of the child.
struct CheckStatus {
    char step[512];     // the operation in progress
    char detail[4096];  // the outcome: failure messages, or the summary of a pass
    uint32_t failures;  // failure count
    uint32_t finished;  // 1 once the check returned
    Figures figures;
};

class CheckContext {
public:
    CheckContext(std::string modulePath, uint64_t seed, int level, CheckStatus* status);

    const std::string& modulePath() const { return modulePath_; }
    uint64_t seed() const { return seed_; }
    int level() const { return level_; }

    // Scales an amount of work with the level: `atOne` at level 1, `atFive` at
    // level 5, geometric in between.
    int64_t Scaled(int64_t atOne, int64_t atFive) const;

    // Records the step in progress (printf format). No allocation.
    void Step(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* step() const { return status_->step; }

    // Records a failure (printf format); the message is kept with the current step.
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool failed() const { return status_->failures != 0; }
    uint32_t failureCount() const { return status_->failures; }

    // A one-line summary shown when the check passes.
    void Summary(const char* format, ...) __attribute__((format(printf, 2, 3)));

    Figures& figures() { return status_->figures; }
    CheckStatus& status() { return *status_; }

    // Opens the module; on failure records it and returns null.
    std::unique_ptr<host::ModuleLibrary> OpenModule();

private:
    void Append(const char* text);

    std::string modulePath_;
    uint64_t seed_;
    int level_;
    CheckStatus* status_;
    bool summarySet_ = false;
};

// One check of the validator.
struct CheckDefinition {
    const char* name;   // "group.what", as printed and as --check selects it
    const char* title;  // one line: what it verifies
    void (*run)(CheckContext& context);
};

// Every check, in the order they run.
const std::vector<CheckDefinition>& AllChecks();

}  // namespace kestrivox::validate

#endif  // KESTRIVOX_TOOLS_VALIDATE_CHECK_CONTEXT_H
