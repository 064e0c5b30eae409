// The circular sweep: when steps happen, their messages, the wrap from 90 to
// -90, and what restarts the counter.
#include <gtest/gtest.h>

#include <cstdint>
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
                EXPECT_TRUE(kt::LogIs(host().log(), {{MsgDirectionBegin, 0, 0},
                                                     {MsgPropertyChanged, kt::PropDirection, 0},
                                                     {MsgDirectionEnd, 0, 0}}))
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

TEST_F(Sweep, SlowWith256SampleFramesStepsFourTimesThenRestsFor24Blocks) {
    host().SetFrameSize(256);
    host().SetPropertyInt(kt::PropMotionSpeed, 1);
    const std::vector<double> d = Run(210, 256);
    EXPECT_EQ(StepCalls(d, 0.0), (std::vector<int>{0, 1, 2, 3, 100, 101, 102, 103, 200, 201, 202, 203}));
    EXPECT_EQ(d[3], 4.0);
    EXPECT_EQ(d[99], 4.0);
    EXPECT_EQ(d[209], 12.0);
}

TEST_F(Sweep, FastWith2048SampleFramesStepsEveryFifthCall) {
    host().SetPropertyInt(kt::PropMotionSpeed, 3);
    const std::vector<double> d = Run(23, 2048);
    EXPECT_EQ(StepCalls(d, 0.0), (std::vector<int>{0, 5, 10, 15, 20}));
    EXPECT_EQ(d[22], 5.0);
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
