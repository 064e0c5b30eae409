// The validator passes on the effect module, check by check, at level 1 (CI
// runs level 5 through the command), and its figures show that it drove the
// module for real.
#include <gtest/gtest.h>

#include "tests/common/loaded_module.h"
#include "tests/validate/validator_test_support.h"
#include "tools/validate/probe_support.h"

namespace kestrivox::testing {
namespace {

// Runs the validator against the built effect module and expects it to pass. One parameterized
// test runs each check alone, so a failure names its check and the rest still report. The other
// tests read the figures of a run: first that they are large enough to show real work, then that
// they depend on the seed and repeat with it. Each test is skipped when there is no module path.
class ValidatorOnModule : public ::testing::TestWithParam<std::string> {};

TEST_P(ValidatorOnModule, CheckPasses) {
    const std::string path = ModulePath();
    if (path.empty()) GTEST_SKIP() << "built without the effect module";
    const validate::RunReport report = RunValidator(path, 1, 20261231, {GetParam()});
    ASSERT_EQ(report.outcomes.size(), 1u);
    EXPECT_TRUE(report.outcomes[0].passed) << report.outcomes[0].detail;
}

// The names come from the validator's own table, so a check added there gets its test here without
// an edit.
std::vector<std::string> AllCheckNames() {
    std::vector<std::string> names;
    for (const validate::CheckDefinition& check : validate::AllChecks()) names.push_back(check.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(EveryCheck, ValidatorOnModule, ::testing::ValuesIn(AllCheckNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "signal.silence" becomes "signal_silence".
                             for (char& c : name) c = (c == '.') ? '_' : c;
                             return name;
                         });

TEST(ValidatorFigures, CountWhatWasDriven) {
    const std::string path = ModulePath();
    if (path.empty()) GTEST_SKIP() << "built without the effect module";
    const validate::RunReport report = RunValidator(path, 1, 5,
                                                    {"operations.hostile_properties", "threads.concurrent_instances",
                                                     "faults.load_effect", "stream.random_sequences"});
    // Comes first because the figures of a run with failures would say little about a full one.
    ASSERT_EQ(report.failed, 0) << Failures(report);
    // These are lower bounds, not exact counts, so the checks can change their amount of work
    // without breaking the test.
    EXPECT_GT(report.figures.operations, 500u);
    EXPECT_GT(report.figures.hostileInputs, 50u);
    EXPECT_GE(report.figures.instancesConcurrent, 4u);  // all loaded and live together, whatever the scheduler
    EXPECT_GT(report.figures.samplesCompared, 1000u);
    // Injected faults are expected only in builds where the allocation probe is active.
    if (host::ProbeCountsHere()) {
        EXPECT_GT(report.figures.faultsInjected, 0u);
    }
}

// The same seed drives the same operations: the figures of two runs agree.
TEST(ValidatorSeeds, SameSeedSameRun) {
    const std::string path = ModulePath();
    if (path.empty()) GTEST_SKIP() << "built without the effect module";
    const validate::RunReport a = RunValidator(path, 1, 99, {"stream.random_sequences"});
    const validate::RunReport b = RunValidator(path, 1, 99, {"stream.random_sequences"});
    const validate::RunReport c = RunValidator(path, 1, 100, {"stream.random_sequences"});
    EXPECT_EQ(a.figures.operations, b.figures.operations);
    EXPECT_EQ(a.figures.samplesCompared, b.figures.samplesCompared);
    // Folds both figures into one number, so a difference in either is enough: 600 operations and
    // 2000 samples give 600003800. Another seed need not change both.
    EXPECT_NE(a.figures.operations * 1000003 + a.figures.samplesCompared,
              c.figures.operations * 1000003 + c.figures.samplesCompared);
}

}  // namespace
}  // namespace kestrivox::testing
