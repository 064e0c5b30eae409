// The flush rule: input + 1536 + the largest delay, plus the filters' half width for fractional delays.
#include <gtest/gtest.h>

#include <cmath>

#include "capi/kestrivox_host_c.h"

namespace {

constexpr int32_t Rate = 48000;
constexpr double Pi = 3.141592653589793;

TEST(OutputLength, Table) {
    const double oneSample = 343.7 / Rate;            // one sample per microphone at +-90 degrees
    const double oneAtThirty = 2 * 343.7 / Rate;       // one sample per microphone at 30 degrees
    const double step = 0.01 * std::sin(30 * Pi / 180) / 343.7 * Rate;  // fractional
    struct Case {
        int64_t input;
        int32_t mics;
        double spacing, direction;
        int64_t want;
    } cases[] = {
        {1000, 1, 0.5, 30.0, 1000 + 1536},               // one microphone: no delay at all
        {1000, 4, 0.3, 0.0, 1000 + 1536},                // broadside
        {1000, 4, 0.0, 45.0, 1000 + 1536},               // no spacing
        {1000, 4, oneSample, 90.0, 1000 + 1536 + 3},
        {1000, 4, oneSample, -90.0, 1000 + 1536 + 3},    // |sin|: a leading array flushes the same
        {1000, 8, oneAtThirty, 30.0, 1000 + 1536 + 7},
        {0, 8, oneAtThirty, 30.0, 1536 + 7},
        {1000, 4, 0.01, 30.0, 1000 + 1536 + static_cast<int64_t>(std::ceil(3 * step)) + 512},
        {5, 500, 100.0, 90.0, 5 + 1536 + static_cast<int64_t>(std::ceil(499 * 100.0 / 343.7 * Rate)) + 512},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kestrivox_output_length(c.input, c.mics, c.spacing, c.direction, Rate), c.want)
            << c.mics << " mics, spacing " << c.spacing << ", direction " << c.direction;
    EXPECT_EQ(kestrivox_output_length(-1, 4, 0.01, 30.0, Rate), -1);
}

// The latency a caller asks for is the one an impulse shows (host_api_test) and the one the header names.
TEST(OutputLength, LatencyIsOneBlockPlusTheFilterCentre) {
    EXPECT_EQ(kestrivox_latency(), 1536);
    EXPECT_EQ(kestrivox_latency(), KestrivoxLatency);
    EXPECT_EQ(kestrivox_output_length(0, 1, 0.0, 0.0, Rate), kestrivox_latency());
}

TEST(OutputLength, MaxDelay) {
    EXPECT_EQ(kestrivox_max_delay(1, 1.0, 90.0, Rate), 0.0);
    EXPECT_DOUBLE_EQ(kestrivox_max_delay(4, 343.7 / Rate, 90.0, Rate), 3.0);
    EXPECT_DOUBLE_EQ(kestrivox_max_delay(4, 343.7 / Rate, -90.0, Rate), 3.0);
    EXPECT_DOUBLE_EQ(kestrivox_max_delay(3, 0.1, 30.0, 16000), 2 * 0.1 * 0.5 / 343.7 * 16000);
}

}  // namespace
