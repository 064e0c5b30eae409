// The validator's statement of the sweep's timing: where in a call each step
// falls, and where a step moves the source.
#include "tools/validate/sweep_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrivox::validate {
namespace {

TEST(SweepModel, StepsFallAtTheBlockThatEndsEachCycle) {
    struct Call {
        int32_t fill, frames;
        std::vector<int32_t> offsets;
    };
    // Fast (5 blocks): the first call steps at once; later steps right after
    // the fifth block, inside the call when it runs on, else at the next call.
    const Call fast[] = {
        {0, 2048, {0}},     // blocks 1, 2
        {0, 2048, {}},      // 3, 4
        {0, 2048, {1024}},  // 5 ends inside the call: step, then block 6
        {0, 2048, {}},      // 7, 8
        {0, 2048, {}},      // 9, 10 ends with the call
        {0, 100, {0}},      // owed to the start of this one
        {100, 0, {}},       // a call of no frames moves nothing
    };
    SweepModel model;
    model.SpeedChanged(3);
    std::vector<int32_t> offsets;
    for (const Call& c : fast) {
        model.Call(3, c.fill, c.frames, offsets);
        EXPECT_EQ(offsets, c.offsets) << "call of " << c.frames << " from fill " << c.fill;
    }
    // One call of many blocks steps once per cycle, and not after its last block.
    model.Reset();
    model.Call(3, 0, 20 * 1024, offsets);
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 5 * 1024, 10 * 1024, 15 * 1024}));
    model.Call(3, 0, 1, offsets);
    EXPECT_EQ(offsets, (std::vector<int32_t>{0}));
    // Speed None: the counter runs, nothing steps; the next speed steps at once.
    model.SpeedChanged(0);
    model.Call(0, 1, 4096, offsets);
    EXPECT_TRUE(offsets.empty());
    model.SpeedChanged(7);  // keeps the period of None (0): a step after every block
    model.Call(7, 0, 3 * 1024 + 1, offsets);
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 1024, 2048, 3072}));
}

TEST(SweepModel, TargetClampsAndWraps) {
    EXPECT_EQ(SweepTarget(-90.0), -89.0);
    EXPECT_EQ(SweepTarget(89.0), 90.0);
    EXPECT_EQ(SweepTarget(89.25), 90.0);  // clamped as the effect clamps
    EXPECT_EQ(SweepTarget(90.0), -90.0);
    EXPECT_EQ(SweepTarget(-90.5), -89.5);
}

}  // namespace
}  // namespace kestrivox::validate
