// Direction clamping, the sweep's next position, step periods and the block counter.
#include "array/source_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace kestrivox::array;

TEST(SourceMotion, ClampDirection) {
    const double inf = std::numeric_limits<double>::infinity();
    // Infinities saturate at the limits like other values out of range. The -0.0 row checks the
    // value only, since 0.0 and -0.0 compare equal.
    const struct {
        double in, out;
    } cases[] = {{0.0, 0.0},   {-90.0, -90.0}, {90.0, 90.0}, {120.0, 90.0}, {-100.0, -90.0},
                 {89.5, 89.5}, {90.5, 90.0},   {inf, 90.0},  {-inf, -90.0}, {-0.0, -0.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ClampDirection(c.in), c.out) << "in " << c.in;
    }
}

TEST(SourceMotion, RadiansMultiplyPiThenDivide) {
    for (double deg : {-90.0, -45.0, 0.0, 1.0, 33.3, 90.0}) {
        // Equality is exact, so the order of operations counts: multiplying by a precomputed pi /
        // 180 could round differently in the last bit.
        EXPECT_EQ(DirectionRadians(deg), deg * 3.141592653589793 / 180.0) << deg;
    }
    EXPECT_EQ(DirectionRadians(-90.0), -3.141592653589793 / 2.0);
}

TEST(SourceMotion, SweepTarget) {
    // The turn back depends on the starting position, not on the result: 89.5 still steps to 90.5,
    // while 90.0 returns to -90.0.
    const struct {
        double from, to;
    } cases[] = {{-90.0, -89.0}, {0.0, 1.0}, {89.0, 90.0}, {89.5, 90.5}, {90.0, -90.0}, {-90.5, -89.5}};
    for (const auto& c : cases) {
        EXPECT_EQ(SweepTarget(c.from), c.to) << "from " << c.from;
    }
}

TEST(SourceMotion, StepDueOnlyWithSweepAndAnOwedStep) {
    EXPECT_FALSE(SweepStepDue(SpeedNone, true));
    EXPECT_TRUE(SweepStepDue(SpeedSlow, true));
    // A speed outside the named ones still counts as sweeping; only SpeedNone holds the source
    // still.
    EXPECT_TRUE(SweepStepDue(7, true));
    EXPECT_FALSE(SweepStepDue(SpeedFast, false));
}

TEST(SourceMotion, BlocksPerStep) {
    // Unknown speeds such as 7 and -1 keep the current period, whereas 0 to 3 replace it.
    const struct {
        int speed;
        double current, result;
    } cases[] = {{0, 25.0, 0.0}, {1, 0.0, 25.0}, {2, 0.0, 13.0}, {3, 0.0, 5.0}, {7, 13.0, 13.0}, {-1, 5.0, 5.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(BlocksPerStepFor(c.speed, c.current), c.result) << "speed " << c.speed;
    }
}

TEST(SourceMotion, CounterWrapsOnReachingThePeriod) {
    // Period 0: every completed block leaves the counter at 0.
    EXPECT_EQ(AdvanceBlockCounter(0, 0.0), 0);
    // Period 5: 0 -> 1 -> 2 -> 3 -> 4 -> 0.
    int32_t counter = 0;
    const int32_t expected[] = {1, 2, 3, 4, 0, 1};
    for (int32_t want : expected) {
        counter = AdvanceBlockCounter(counter, 5.0);
        EXPECT_EQ(counter, want);
    }
    // The comparison comes after the increment: 24 + 1 reaches 25 and wraps, while 11 + 1 is still
    // below 13 and stays 12.
    EXPECT_EQ(AdvanceBlockCounter(24, 25.0), 0);
    EXPECT_EQ(AdvanceBlockCounter(12, 13.0), 0);
    EXPECT_EQ(AdvanceBlockCounter(11, 13.0), 12);
}

}  // namespace
