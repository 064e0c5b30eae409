// Runs the validator from a test: chosen checks at a level, quietly, forked.
#ifndef KESTRIVOX_TESTS_VALIDATE_VALIDATOR_TEST_SUPPORT_H
#define KESTRIVOX_TESTS_VALIDATE_VALIDATOR_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "tools/validate/check_runner.h"
#include "tools/validate/validation.h"

namespace kestrivox::testing {

// Gives the tests a short way to run the validator and read its report. `RunValidator` turns its
// arguments into options and a list of checks, where an empty selection runs them all; the other
// two helpers search the report it returns.
inline validate::RunReport RunValidator(const std::string& modulePath, int level, uint64_t seed,
                                        const std::vector<std::string>& selection = {}, int timeoutSeconds = 300) {
    validate::RunOptions options;
    options.modulePath = modulePath;
    options.level = level;
    options.seed = seed;
    options.fork = true;
    options.timeoutSeconds = timeoutSeconds;
    std::vector<std::string> unknown;
    // Names that match no check end up in `unknown`, which is not looked at here, so callers
    // should assert the number of outcomes.
    return validate::RunChecks(options, validate::SelectChecks(selection, unknown), nullptr);
}

// The pointer refers into `report`, which must outlive it; null means that check has no outcome.
inline const validate::CheckOutcome* FindOutcome(const validate::RunReport& report, const std::string& name) {
    for (const validate::CheckOutcome& outcome : report.outcomes) {
        if (outcome.name == name) return &outcome;
    }
    return nullptr;
}

// "name: detail" for every failed check, for failure messages.
inline std::string Failures(const validate::RunReport& report) {
    std::string text;
    for (const validate::CheckOutcome& outcome : report.outcomes) {
        if (!outcome.passed) text += outcome.name + ": " + outcome.detail + "\n";
    }
    return text;
}

}  // namespace kestrivox::testing

#endif  // KESTRIVOX_TESTS_VALIDATE_VALIDATOR_TEST_SUPPORT_H
