// The circular sweep: when steps happen, their messages, the wrap from 90 to
// -90, and what restarts the counter.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/module/effect_fixture.h"

namespace {

namespace kt = kestrivox::testing;

class Sweep : public kt::EffectTest {
protected:
    // Runs `calls` frames of `frames` samples and returns the direction pin of each call;
    // checks that each call's messages are either nothing or one step.
    std::vector<double> Run(int calls, int32_t frames) {
        std::vector<double> directions;
        const std::vector<double> input(static_cast<std::size_t>(frames), 0.25);
        double previous = host().GetPropertyDouble(kt::PropDirection);
        for (int call = 0; call < calls; ++call) {
            host().ClearLog();
            EXPECT_EQ(host().Process(input.data(), frames), 1);
            const double now = host().DirectionValue();
            directions.push_back(now);
            if (now != previous) {
                EXPECT_TRUE(kt::LogIs(
                    host().log(),
                    {{MsgDirectionBegin, 0, 0}, {MsgPropertyChanged, kt::PropDirection, 0}, {MsgDirectionEnd, 0, 0}}))
                    << "call " << call;
            } else {
                EXPECT_TRUE(kt::LogIs(host().log(), {})) << "call " << call;
            }
            previous = now;
        }
        return directions;
    }
};

// Indices of the calls whose direction differs from the call before.
std::vector<int> StepCalls(const std::vector<double>& directions, double start) {
    std::vector<int> steps;
    double previous = start;
    for (std::size_t i = 0; i < directions.size(); ++i) {
        if (directions[i] != previous) steps.push_back(static_cast<int>(i));
        previous = directions[i];
    }
    return steps;
}

// A cycle of 25 blocks is 100 calls of 256 samples; it ends with call 99, so
// call 100 steps at its start.
TEST_F(Sweep, SlowWith256SampleFramesStepsOncePer25Blocks) {
    host().SetFrameSize(256);
    host().SetPropertyInt(kt::PropMotionSpeed, 1);
    const std::vector<double> d = Run(210, 256);
    EXPECT_EQ(StepCalls(d, 0.0), (std::vector<int>{0, 100, 200}));
    EXPECT_EQ(d[99], 1.0);
    EXPECT_EQ(d[209], 3.0);
}

// Two blocks per call: a cycle of 5 ends in the middle of every other call
// that steps, and the step is made right there, before the call's next block.
TEST_F(Sweep, FastWith2048SampleFramesStepsEveryFiveBlocks) {
    host().SetPropertyInt(kt::PropMotionSpeed, 3);
    const std::vector<double> d = Run(23, 2048);
    EXPECT_EQ(StepCalls(d, 0.0), (std::vector<int>{0, 2, 5, 7, 10, 12, 15, 17, 20, 22}));
    EXPECT_EQ(d[22], 10.0);
}

// The number of steps depends on the blocks processed, not on how the host
// cuts them into frames: one at the start and one for each cycle completed
// before the run's last sample (a cycle ending with the last call steps at the
// next). A call that completes fewer blocks than a cycle steps at most once.
TEST_F(Sweep, RateFollowsTheBlocksAtEveryFrameSize) {
    constexpr int64_t Samples = int64_t{1} << 20;  // 1024 blocks: 205 steps at Fast
    host().SetPropertyInt(kt::PropMicCount, 1);
    host().SetPropertyInt(kt::PropMotionSpeed, 3);
    const int32_t sizes[] = {1, 256, 333, 1024, 2048, 4096, 1 << 20};
    std::vector<int64_t> totals;
    for (int32_t frames : sizes) {
        SCOPED_TRACE("frames of " + std::to_string(frames));
        host().SetPropertyDouble(kt::PropDirection, -90.0);
        host().Reset();  // the sweep restarts: a step at the next call
        host().SetFrameSize(frames);
        host().PreparePins();
        const std::vector<double> input(static_cast<std::size_t>(frames), 0.0);
        int64_t done = 0;
        int64_t steps = 0;
        while (done < Samples) {
            host().ClearLog();
            host().Process(input.data(), frames);
            int64_t inCall = 0;
            for (const auto& m : host().log()) inCall += m.code == MsgDirectionBegin;
            const int64_t blocks = (done + frames) / 1024 - done / 1024;
            if (blocks < 5) {
                ASSERT_LE(inCall, 1) << "call at sample " << done << " completing " << blocks << " blocks";
            }
            steps += inCall;
            done += frames;
        }
        EXPECT_EQ(steps, 1 + ((done - 1) / 1024) / 5) << done << " samples";
        // Each step one degree on from -90, through the wrap at 90.
        double want = -90.0;
        for (int64_t s = 0; s < steps; ++s) want = want < 90.0 ? want + 1.0 : -90.0;
        EXPECT_EQ(host().GetPropertyDouble(kt::PropDirection), want);
        totals.push_back(steps);
    }
    // After the same 1024 blocks (333 runs a little past them) every frame size is within one step.
    for (int64_t t : totals) EXPECT_LE(std::abs(t - totals.front()), 1);
}

// A step made inside a call, after the block that ends its cycle, takes effect
// at the next block: with one sample per microphone at +-90 degrees, microphone
// 3 hears each block's impulse 3 samples late up to block 5, then 3 early.
TEST_F(Sweep, StepInsideACallMovesTheFollowingBlocks) {
    host().SetPropertyDouble(kt::PropSpacing, 343.7 / 48000.0);
    host().SetPropertyDouble(kt::PropDirection, 89.0);
    host().SetPropertyInt(kt::PropMotionSpeed, 3);
    host().Reset();
    constexpr int32_t Frames = 8 * 1024;
    std::vector<double> input(Frames, 0.0);
    for (int32_t block = 0; block < 8; ++block) input[static_cast<std::size_t>(block * 1024 + 100)] = 1.0;
    host().SetFrameSize(Frames);
    host().ClearLog();
    host().Process(input.data(), Frames);
    // Steps to 90 at the start, to -90 after the fifth block.
    int steps = 0;
    for (const auto& m : host().log()) steps += m.code == MsgDirectionBegin;
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(host().DirectionValue(), -90.0);
    const auto mic3 = host().MicOutput(3);
    for (int32_t block = 0; block < 7; ++block) {
        const int32_t at = block * 1024 + 100 + 1536 + (block < 5 ? 3 : -3);
        EXPECT_NEAR(mic3[static_cast<std::size_t>(at)], 1.0, 1e-9) << "block " << block;
    }
}

TEST_F(Sweep, MediumWith1024SampleFramesStepsEvery13Calls) {
    host().SetPropertyInt(kt::PropMotionSpeed, 2);
    const std::vector<double> d = Run(40, 1024);
    EXPECT_EQ(StepCalls(d, 0.0), (std::vector<int>{0, 13, 26, 39}));
}

TEST_F(Sweep, NinetyGoesToMinusNinetyThenOnByOneDegree) {
    host().SetPropertyDouble(kt::PropDirection, 90.0);
    host().SetPropertyInt(kt::PropMotionSpeed, 3);
    const std::vector<double> d = Run(6, 1024);
    EXPECT_EQ(d, (std::vector<double>{-90.0, -90.0, -90.0, -90.0, -90.0, -89.0}));
}

TEST_F(Sweep, FractionalDirectionKeepsItsFractionUntilTheClamp) {
    host().SetPropertyDouble(kt::PropDirection, 88.5);
    host().SetPropertyInt(kt::PropMotionSpeed, 3);
    const std::vector<double> d = Run(16, 1024);
    EXPECT_EQ(d[0], 89.5);
    EXPECT_EQ(d[5], 90.0);
    EXPECT_EQ(d[10], -90.0);
    EXPECT_EQ(d[15], -89.0);
}

TEST_F(Sweep, NoneNeverMoves) {
    host().SetPropertyDouble(kt::PropDirection, -12.0);
    const std::vector<double> d = Run(60, 1024);
    for (double v : d) ASSERT_EQ(v, -12.0);
}

TEST_F(Sweep, SpeedChangeAndResetRestartTheCounter) {
    host().SetPropertyInt(kt::PropMotionSpeed, 1);
    Run(3, 1024);  // stepped at call 0; counter now 3
    EXPECT_EQ(host().GetPropertyDouble(kt::PropDirection), 1.0);
    host().SetPropertyInt(kt::PropMotionSpeed, 2);
    Run(1, 1024);
    EXPECT_EQ(host().GetPropertyDouble(kt::PropDirection), 2.0) << "a speed change steps at once";
    Run(2, 1024);
    host().Reset();
    Run(1, 1024);
    EXPECT_EQ(host().GetPropertyDouble(kt::PropDirection), 3.0) << "Reset steps at once";
}

// Speed 7 is stored as given and keeps the step period of the speed before.
TEST_F(Sweep, UnknownSpeedKeepsThePreviousPeriod) {
    host().SetPropertyInt(kt::PropMotionSpeed, 3);
    host().ClearLog();
    host().SetPropertyInt(kt::PropMotionSpeed, 7);
    EXPECT_TRUE(kt::LogIs(host().log(), {{MsgPropertyChanged, kt::PropMotionSpeed, 0}}));
    EXPECT_EQ(host().GetPropertyInt(kt::PropMotionSpeed), 7);
    const std::vector<double> d = Run(11, 1024);
    EXPECT_EQ(StepCalls(d, 0.0), (std::vector<int>{0, 5, 10}));
}

// A step redesigns the filters before any sample of that call moves.
TEST_F(Sweep, StepRedesignsTheFilters) {
    host().SetPropertyDouble(kt::PropSpacing, 343.7 / 48000.0);
    host().SetPropertyDouble(kt::PropDirection, 89.0);
    host().SetPropertyInt(kt::PropMotionSpeed, 1);
    // The first call steps to 90: microphone 3 is then delayed by exactly 3 samples more.
    std::vector<double> impulse(1024, 0.0);
    impulse[0] = 1.0;
    const std::vector<double> silence(1024, 0.0);
    host().Process(impulse.data(), 1024);
    EXPECT_EQ(host().DirectionValue(), 90.0);
    host().Process(silence.data(), 1024);
    const auto mic3 = host().MicOutput(3);
    EXPECT_NEAR(mic3[512 + 3], 1.0, 1e-9);
}

}  // namespace
