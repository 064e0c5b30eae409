// The flush rule: input + 1536 + the largest delay, plus the filters' half width for fractional delays.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "capi/kestrivox_host_c.h"

namespace {

constexpr int32_t Rate = 48000;
constexpr double Pi = 3.141592653589793;

TEST(OutputLength, Table) {
    const double oneSample = 343.7 / Rate;                              // one sample per microphone at +-90 degrees
    const double oneAtThirty = 2 * 343.7 / Rate;                        // one sample per microphone at 30 degrees
    const double step = 0.01 * std::sin(30 * Pi / 180) / 343.7 * Rate;  // fractional
    struct Case {
        int64_t input;
        int32_t mics;
        double spacing, direction;
        int64_t want;
    } cases[] = {
        {1000, 1, 0.5, 30.0, 1000 + 1536},  // one microphone: no delay at all
        {1000, 4, 0.3, 0.0, 1000 + 1536},   // broadside
        {1000, 4, 0.0, 45.0, 1000 + 1536},  // no spacing
        {1000, 4, oneSample, 90.0, 1000 + 1536 + 3},
        {1000, 4, oneSample, -90.0, 1000 + 1536 + 3},  // |sin|: a leading array flushes the same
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

// Settings outside the effect's ranges count as the effect stores them: the
// count 1 to 500, the spacing 0 to 100 m, the direction -90 to 90 degrees.
// Nothing overflows, and no length is shorter than the input plus the latency.
TEST(OutputLength, SettingsAreClampedAsTheEffectClampsThem) {
    constexpr double Inf = INFINITY;
    struct Case {
        const char* what;
        int32_t mics;
        double spacing, direction;
        int32_t rate;
        int32_t asMics;
        double asSpacing, asDirection;
        int32_t asRate;
    } cases[] = {
        {"spacing 1e300", 4, 1e300, 30.0, Rate, 4, 100.0, 30.0, Rate},
        {"spacing +inf", 500, Inf, 90.0, Rate, 500, 100.0, 90.0, Rate},
        {"spacing -5", 4, -5.0, 30.0, Rate, 4, 0.0, 30.0, Rate},
        {"spacing -inf", 4, -Inf, 30.0, Rate, 4, 0.0, 30.0, Rate},
        {"0 microphones", 0, 0.3, 30.0, Rate, 1, 0.3, 30.0, Rate},
        {"-7 microphones", -7, 0.3, 30.0, Rate, 1, 0.3, 30.0, Rate},
        {"1000 microphones", 1000, 0.3, 30.0, Rate, 500, 0.3, 30.0, Rate},
        {"direction 400", 8, 0.3, 400.0, Rate, 8, 0.3, 90.0, Rate},
        {"direction -1e300", 8, 0.3, -1e300, Rate, 8, 0.3, -90.0, Rate},
        {"negative rate", 8, 0.3, 30.0, -Rate, 8, 0.3, 30.0, Rate},
        {"lowest rate", 500, 100.0, 90.0, INT32_MIN, 500, 100.0, 90.0, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t want = kestrivox_output_length(1000, c.asMics, c.asSpacing, c.asDirection, c.asRate);
        EXPECT_GE(want, 1000 + kestrivox_latency());
        EXPECT_EQ(kestrivox_output_length(1000, c.mics, c.spacing, c.direction, c.rate), want);
        EXPECT_EQ(kestrivox_max_delay(c.mics, c.spacing, c.direction, c.rate),
                  kestrivox_max_delay(c.asMics, c.asSpacing, c.asDirection, c.asRate));
    }
    // The widest geometry at the highest rate still fits, and the limits meet exactly.
    const int64_t widest = kestrivox_output_length(0, 500, 100.0, 90.0, INT32_MAX);
    EXPECT_EQ(widest, 1536 + static_cast<int64_t>(std::ceil(499 * 100.0 / 343.7 * INT32_MAX)) + 512);
    EXPECT_EQ(kestrivox_output_length(INT64_MAX - widest, 500, 100.0, 90.0, INT32_MAX), INT64_MAX);
    // No int64_t length holds these, and a NaN setting has no length.
    EXPECT_EQ(kestrivox_output_length(INT64_MAX - widest + 1, 500, 100.0, 90.0, INT32_MAX), -1);
    EXPECT_EQ(kestrivox_output_length(INT64_MAX, 1, 0.0, 0.0, Rate), -1);
    EXPECT_EQ(kestrivox_output_length(1000, 4, NAN, 30.0, Rate), -1);
    EXPECT_EQ(kestrivox_output_length(1000, 4, 0.3, NAN, Rate), -1);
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
