// Choosing checks by name or group, and the level's scaling of work.
#include <gtest/gtest.h>

#include "tools/validate/check_context.h"
#include "tools/validate/validation.h"

namespace kestrivox::validate {
namespace {

// Exercises check selection, the uniqueness of check names, the scaling of work by level, and the
// message a context leaves in its status. An empty selection means every check, a group name takes
// all checks under it, and a name given twice counts once. The last two tests each hand a context
// a `CheckStatus` that outlives it.
TEST(CheckSelection, ByNameByGroupAndUnknown) {
    std::vector<std::string> unknown;
    EXPECT_EQ(SelectChecks({}, unknown).size(), AllChecks().size());
    const auto threads = SelectChecks({"threads"}, unknown);
    EXPECT_EQ(threads.size(), 3u);
    // `rfind` with position 0 can match only at the start, so this asks for the prefix "threads.".
    for (const CheckDefinition& c : threads) EXPECT_EQ(std::string(c.name).rfind("threads.", 0), 0u) << c.name;
    const auto one = SelectChecks({"signal.silence", "signal.silence"}, unknown);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_STREQ(one[0].name, "signal.silence");
    EXPECT_TRUE(unknown.empty());
    SelectChecks({"signal.sil", "nonsense"}, unknown);  // prefixes stop at a dot
    // Names that match nothing come back in the order they were given.
    EXPECT_EQ(unknown, (std::vector<std::string>{"signal.sil", "nonsense"}));
}

TEST(CheckSelection, NamesAreUniqueAndGrouped) {
    for (std::size_t i = 0; i < AllChecks().size(); ++i) {
        const std::string name = AllChecks()[i].name;
        EXPECT_NE(name.find('.'), std::string::npos) << name;
        for (std::size_t j = i + 1; j < AllChecks().size(); ++j) EXPECT_NE(name, AllChecks()[j].name);
    }
}

TEST(CheckLevels, WorkGrowsGeometricallyWithTheLevel) {
    CheckStatus status{};
    // Each level multiplies the work by the fourth root of 10, about 1.778: 10, 17.8, 31.6, 56.2,
    // 100, rounded.
    const int64_t expected[] = {10, 18, 32, 56, 100};
    for (int level = 1; level <= 5; ++level) {
        CheckContext context("", 1, level, &status);
        EXPECT_EQ(context.Scaled(10, 100), expected[level - 1]) << "level " << level;
    }
}

TEST(CheckContextMessages, FailureKeepsTheStepAndReplacesTheSummary) {
    CheckStatus status{};
    CheckContext context("", 1, 1, &status);
    context.Summary("all good");
    context.Step("Process(%d frames)", 7);
    context.Fail("output %d wrong", 3);
    EXPECT_TRUE(context.failed());
    EXPECT_STREQ(status.detail, "output 3 wrong [at: Process(7 frames)]");
}

}  // namespace
}  // namespace kestrivox::validate
