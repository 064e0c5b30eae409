// The split plan: which arrays stay on one instance, how the others are cut,
// the latency and delay line that keep every output on the effect's
// convention, and the plans that are refused.
#include "host/split_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using kestrivox::host::ArrayGeometry;
using kestrivox::host::PlanArray;
using kestrivox::host::PlanStatus;
using kestrivox::host::SplitPlan;
using kestrivox::host::SubArraySpan;

constexpr uint64_t Plenty = uint64_t{1} << 40;

ArrayGeometry Geometry(int32_t mics, double spacing, double direction, int32_t rate = 48000, bool sweeping = false) {
    ArrayGeometry g;
    g.mics = mics;
    g.spacing = spacing;
    g.directionDeg = direction;
    g.rate = rate;
    g.sweeping = sweeping;
    return g;
}

double MicDelay(const ArrayGeometry& g, int32_t mic) {
    return g.rate * (std::sin(g.directionDeg * 3.141592653589793 / 180.0) * (mic * g.spacing)) / 343.7;
}

// The invariants of every plan: sub-arrays cover the microphones in order, each
// one's delays stay within the span, and each path adds up to the convention.
void ExpectConsistent(const SplitPlan& plan) {
    const ArrayGeometry& g = plan.geometry;
    int32_t next = 0;
    int64_t longest = 0;
    for (const auto& sub : plan.subArrays) {
        SCOPED_TRACE("sub-array from mic " + std::to_string(sub.firstMic));
        EXPECT_EQ(sub.firstMic, next);
        EXPECT_GE(sub.micCount, 1);
        next += sub.micCount;
        if (!plan.split) continue;
        EXPECT_LE(std::fabs(MicDelay(g, sub.micCount - 1)), SubArraySpan + 1e-9);
        EXPECT_NEAR(sub.wholeDelay + sub.fraction, MicDelay(g, sub.firstMic), 1e-6);
        EXPECT_GE(sub.fraction, 0.0);
        EXPECT_LT(sub.fraction, 1.0);
        EXPECT_EQ(sub.fractionInstance, sub.fraction != 0.0);
        EXPECT_EQ(sub.arrayInstance, sub.micCount > 1);
        // line + fraction stage + array stage = extra latency + 1536 + the first microphone's whole delay
        int64_t stages = 1536 * ((sub.fractionInstance ? 1 : 0) + (sub.arrayInstance ? 1 : 0));
        EXPECT_GE(sub.lineDelay, 0);
        EXPECT_EQ(sub.lineDelay + stages, plan.extraLatency + 1536 + sub.wholeDelay);
        longest = std::max(longest, sub.lineDelay);
    }
    EXPECT_EQ(next, g.mics);
    if (plan.split) {
        EXPECT_GE(plan.delayLineSamples, longest);
        EXPECT_LE(plan.delayLineSamples, longest + std::max(g.frameSize, 1));
        // The extra latency is the least that keeps every line delay causal.
        bool tight = false;
        for (const auto& sub : plan.subArrays) tight |= sub.lineDelay == 0;
        EXPECT_TRUE(tight || plan.extraLatency == 0);
    }
}

struct PlanCase {
    const char* name;
    ArrayGeometry geometry;
    bool split;
    std::size_t subArrays;
    int32_t perSubArray;
    int32_t instances;
};

TEST(SplitPlan, CutsOnlyArraysWhoseDelaysLeaveTheSpan) {
    const PlanCase cases[] = {
        {"64 mics 2.37 cm at 37 deg fit", Geometry(64, 0.0237, 37.0), false, 1, 64, 1},
        {"broadside 500 mics 100 m fit", Geometry(500, 100.0, 0.0), false, 1, 500, 1},
        {"one microphone fits anywhere", Geometry(1, 100.0, 90.0), false, 1, 1, 1},
        {"500 mics 2.37 cm at 37 deg: 4 of 125", Geometry(500, 0.0237, 37.0), true, 4, 125, 7},
        {"the same at -37 deg", Geometry(500, 0.0237, -37.0), true, 4, 125, 7},
        {"500 mics default spacing end-fire", Geometry(500, 0.01, 90.0), true, 3, 167, 5},
        {"8 mics 100 m at 37 deg: one each", Geometry(8, 100.0, 37.0), true, 8, 1, 7},
        // 343.7 / 48000 m at 90 degrees: exactly one sample per microphone, no fractions.
        {"whole-sample steps need no fraction", Geometry(500, 343.7 / 48000.0, 90.0), true, 2, 250, 2},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        SplitPlan plan;
        std::string error;
        ASSERT_EQ(PlanArray(c.geometry, Plenty, plan, error), PlanStatus::Ok) << error;
        EXPECT_EQ(plan.split, c.split);
        EXPECT_EQ(plan.subArrays.size(), c.subArrays);
        EXPECT_EQ(plan.micsPerSubArray, c.perSubArray);
        EXPECT_EQ(plan.instances, c.instances);
        EXPECT_GT(plan.memoryBytes, 0u);
        EXPECT_LT(plan.expectedErrorDb, -50.0);
        if (!c.split) {
            EXPECT_EQ(plan.extraLatency, 0);
            EXPECT_EQ(plan.delayLineSamples, 0);
        }
        ExpectConsistent(plan);
    }
}

TEST(SplitPlan, ExtraLatencyCoversTheLeadOfNegativeDirections) {
    SplitPlan forward, backward;
    std::string error;
    ASSERT_EQ(PlanArray(Geometry(8, 100.0, 37.0), Plenty, forward, error), PlanStatus::Ok);
    ASSERT_EQ(PlanArray(Geometry(8, 100.0, -37.0), Plenty, backward, error), PlanStatus::Ok);
    // Forward, every fraction stage rides on a first delay longer than its 1536 samples.
    EXPECT_EQ(forward.extraLatency, 0);
    // Backward, microphone 7 must come out about 58,833 samples early.
    const double lead = -MicDelay(backward.geometry, 7);
    EXPECT_NEAR(static_cast<double>(backward.extraLatency), lead, 1.0);
    EXPECT_GE(backward.delayLineSamples, backward.extraLatency);
}

TEST(SplitPlan, RefusesSweepsBeyondTheWindowAndPlansTooLarge) {
    SplitPlan plan;
    std::string error;
    // 300 mics 1 cm apart reach 418 samples at 90 degrees: one instance still holds them.
    EXPECT_EQ(PlanArray(Geometry(300, 0.01, 10.0, 48000, true), Plenty, plan, error), PlanStatus::Ok);
    EXPECT_FALSE(plan.split);
    // 500 mics reach 697 samples: the sweep would wrap.
    EXPECT_EQ(PlanArray(Geometry(500, 0.01, 0.0, 48000, true), Plenty, plan, error), PlanStatus::Sweep);
    EXPECT_NE(error.find("sweep"), std::string::npos) << error;
    EXPECT_NE(error.find("696.9 samples"), std::string::npos) << error;

    // The 8-mic 100 m array needs a delay line of about 97,700 samples at end-fire.
    error.clear();
    EXPECT_EQ(PlanArray(Geometry(8, 100.0, 90.0), 200000, plan, error), PlanStatus::Memory);
    EXPECT_GT(plan.memoryBytes, 200000u);
    EXPECT_NE(error.find("more than the 200 kB allowed"), std::string::npos) << error;
    // At the largest sample rate 500 mics 100 m apart need terabytes, and say so.
    error.clear();
    EXPECT_EQ(PlanArray(Geometry(500, 100.0, 90.0, INT32_MAX), Plenty, plan, error), PlanStatus::Memory);
    EXPECT_NE(error.find(" TB "), std::string::npos) << error;

    EXPECT_EQ(PlanArray(Geometry(0, 0.01, 0.0), Plenty, plan, error), PlanStatus::BadGeometry);
    EXPECT_EQ(PlanArray(Geometry(4, NAN, 0.0), Plenty, plan, error), PlanStatus::BadGeometry);
}

TEST(SplitPlan, DescribesItselfForPeople) {
    SplitPlan plan;
    std::string error;
    ASSERT_EQ(PlanArray(Geometry(500, 0.0237, 37.0), Plenty, plan, error), PlanStatus::Ok);
    std::string text = DescribePlan(plan);
    EXPECT_NE(text.find("4 sub-arrays of 125 microphones"), std::string::npos) << text;
    EXPECT_NE(text.find("mics 375-499"), std::string::npos) << text;
    ASSERT_EQ(PlanArray(Geometry(64, 0.0237, 37.0), Plenty, plan, error), PlanStatus::Ok);
    EXPECT_NE(DescribePlan(plan).find("one effect instance"), std::string::npos);
}

}  // namespace
