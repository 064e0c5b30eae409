// Each deliberately faulty module is caught by the check made for its fault,
// with a message that says what went wrong, and a crash in one check does not
// end the run.
#include <gtest/gtest.h>

#include "tests/common/loaded_module.h"
#include "tests/validate/validator_test_support.h"
#include "tools/validate/probe_support.h"

namespace kestrivox::testing {
namespace {

struct FaultCase {
    const char* name;
    const char* path;
    const char* check;    // the check that must fail
    const char* message;  // a piece of its message
    bool needsProbe;      // the fault is only visible to the allocation probe
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultyModule : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultyModule, IsCaughtByItsCheck) {
    const FaultCase& fault = GetParam();
    if (ModulePath().empty()) GTEST_SKIP() << "built without the effect module";
    if (fault.needsProbe && !host::ProbeCountsHere()) GTEST_SKIP() << "the allocation probe is inactive in this build";
    const validate::RunReport report = RunValidator(fault.path, 1, 11);
    ASSERT_EQ(report.outcomes.size(), validate::AllChecks().size()) << "the run ended early";
    EXPECT_GT(report.failed, 0);
    const validate::CheckOutcome* outcome = FindOutcome(report, fault.check);
    ASSERT_NE(outcome, nullptr);
    EXPECT_FALSE(outcome->passed) << fault.check << " passed on " << fault.name;
    EXPECT_NE(outcome->detail.find(fault.message), std::string::npos)
        << "message of " << fault.check << ": " << outcome->detail;
    // The wrapper is the real effect in every other respect.
    const validate::CheckOutcome* description = FindOutcome(report, "module.description");
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(description->passed) << description->detail;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyModule,
    ::testing::Values(
        FaultCase{"allocates", FAULTY_ALLOCATES_PATH, "realtime.process", "allocations", true},
        FaultCase{"writes_past", FAULTY_WRITES_PAST_PATH, "signal.buffers", "written past its end", false},
        FaultCase{"returns_nan", FAULTY_RETURNS_NAN_PATH, "stream.frame_sizes", "from finite input", false},
        FaultCase{"crashes", FAULTY_CRASHES_PATH, "signal.buffers", "crashed", false},
        FaultCase{"shares_state", FAULTY_SHARES_STATE_PATH, "threads.instance_isolation",
                  "differs when the other instance runs beside it", false},
        FaultCase{"late_by_one", FAULTY_LATE_BY_ONE_PATH, "stream.random_sequences", ", reference ", false},
        FaultCase{"steps_every_call", FAULTY_STEPS_EVERY_CALL_PATH, "stream.sweep_rate", "sweep steps", false}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

// Only the fault's own kind of check fails: a module that only allocates in
// Process passes the stream and signal checks.
TEST(FaultyModuleScope, AllocatingModuleStillProducesTheRightStream) {
    if (ModulePath().empty()) GTEST_SKIP() << "built without the effect module";
    const validate::RunReport report = RunValidator(
        FAULTY_ALLOCATES_PATH, 1, 12, {"stream.frame_sizes", "signal.silence", "threads.instance_isolation"});
    EXPECT_EQ(report.failed, 0) << Failures(report);
}

// State shared between instances shows when instances run at once.
TEST(FaultyModuleScope, SharedStateBreaksConcurrentInstances) {
    if (ModulePath().empty()) GTEST_SKIP() << "built without the effect module";
    const validate::RunReport report = RunValidator(FAULTY_SHARES_STATE_PATH, 1, 14, {"threads.concurrent_instances"});
    ASSERT_EQ(report.outcomes.size(), 1u);
    EXPECT_FALSE(report.outcomes[0].passed);
    EXPECT_NE(report.outcomes[0].detail.find("shared mutable state"), std::string::npos) << report.outcomes[0].detail;
}

// A check whose module never returns is stopped at the timeout and reported
// as that check's failure; the next check still runs.
TEST(FaultyModuleScope, HangIsReportedAsATimeout) {
    if (ModulePath().empty()) GTEST_SKIP() << "built without the effect module";
    const validate::RunReport report =
        RunValidator(FAULTY_HANGS_PATH, 1, 13, {"stream.frame_sizes", "module.description"}, 3);
    ASSERT_EQ(report.outcomes.size(), 2u);
    const validate::CheckOutcome* hung = FindOutcome(report, "stream.frame_sizes");
    ASSERT_NE(hung, nullptr);
    EXPECT_FALSE(hung->passed);
    EXPECT_NE(hung->detail.find("timed out after 3 s during: Process(1 frames)"), std::string::npos) << hung->detail;
    EXPECT_TRUE(FindOutcome(report, "module.description")->passed);
}

}  // namespace
}  // namespace kestrivox::testing
