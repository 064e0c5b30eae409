// The validator's reference model: its closed-form filter taps against the
// plain sum of the filter formula, the known shapes (integer delays, rate 0,
// mirror directions), and its block machinery.
#include "reference/stream_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kestrivox::reference {
namespace {

constexpr long double Pi = 3.141592653589793238462643383279502884L;

// The taps straight from the formula: h[n] = (1/N) sum over all 2048 bins of
// e^(-i k w) e^(+2 pi i k n / N), the upper bins the conjugates of the lower.
FilterTapsLd DirectTaps(const FilterSettings& s, int32_t mic) {
    const long double delta = std::sin(s.directionDeg * Pi / 180.0L) * (mic * static_cast<long double>(s.spacing));
    const long double w = s.sampleRate * 0.01828101631416813L * delta / 2048.0L;
    FilterTapsLd taps{};
    for (int32_t m = 0; m < 1024; ++m) {
        const int32_t n = (m - 512 + 2048) % 2048;
        long double sum = 1.0L + ((n % 2 == 0) ? 1.0L : -1.0L) * std::cos(1024.0L * w);
        for (int32_t k = 1; k < 1024; ++k) sum += 2.0L * std::cos(2.0L * Pi * k * n / 2048.0L - k * w);
        taps[static_cast<std::size_t>(m)] = sum / 2048.0L;
    }
    return taps;
}

struct TapCase {
    FilterSettings settings;
    int32_t mic;
};

class ReferenceTaps : public ::testing::TestWithParam<TapCase> {};

TEST_P(ReferenceTaps, ClosedFormEqualsThePlainSum) {
    const TapCase& c = GetParam();
    FilterTapsLd fast{};
    DesignTaps(c.settings, c.mic, fast);
    const FilterTapsLd direct = DirectTaps(c.settings, c.mic);
    long double worst = 0.0L;
    for (int32_t m = 0; m < 1024; ++m) worst = std::max(worst, std::fabs(fast[m] - direct[m]));
    EXPECT_LT(static_cast<double>(worst), 1e-15) << "largest tap difference " << static_cast<double>(worst);
}

INSTANTIATE_TEST_SUITE_P(Geometries, ReferenceTaps,
                         ::testing::Values(TapCase{{48000, 30.0, 0.05}, 3}, TapCase{{44100, -73.2, 0.5}, 7},
                                           TapCase{{96000, 12.5, 0.013}, 1}, TapCase{{8000, 89.0, 2.0}, 40},
                                           TapCase{{192000, -5.0, 0.001}, 499}, TapCase{{48000, 0.0, 0.3}, 5}));

TEST(ReferenceTapShapes, IntegerDelaysAreSingleTaps) {
    for (double direction : {90.0, -90.0}) {
        for (int32_t mic : {0, 1, 5, 100, 511}) {
            FilterTapsLd taps{};
            DesignTaps(FilterSettings{48000, direction, 343.7 / 48000.0}, mic, taps);
            const int32_t peak = direction > 0 ? 512 + mic : 512 - mic;
            for (int32_t m = 0; m < 1024; ++m) {
                const double expected = m == peak ? 1.0 : 0.0;
                ASSERT_NEAR(static_cast<double>(taps[m]), expected, 1e-12)
                    << "direction " << direction << ", microphone " << mic << ", tap " << m;
            }
        }
    }
}

TEST(ReferenceTapShapes, RateZeroAndSpacingZeroGiveTheCentreTap) {
    for (const FilterSettings& s : {FilterSettings{0, 45.0, 1.0}, FilterSettings{48000, 45.0, 0.0}}) {
        FilterTapsLd taps{};
        DesignTaps(s, 9, taps);
        for (int32_t m = 0; m < 1024; ++m) ASSERT_NEAR(static_cast<double>(taps[m]), m == 512 ? 1.0 : 0.0, 1e-15);
    }
}

TEST(ReferenceStream, OneBlockOfLatencyPlusTheFilterCentre) {
    StreamModel model;
    model.SetFilters(FilterSettings{48000, 0.0, 0.01});
    std::vector<double> impulse(5000, 0.0);
    impulse[7] = 1.0;
    model.Append(impulse.data(), 5000);
    for (int64_t s = 0; s < 5000; ++s) {
        ASSERT_NEAR(static_cast<double>(model.Expected(2, s)), s == 7 + 1536 ? 1.0 : 0.0, 1e-15) << "at " << s;
    }
}

TEST(ReferenceStream, FilterChangesTakeEffectAtTheNextBoundary) {
    // Microphone 3 at 90 degrees with this spacing: 3 samples more delay.
    const FilterSettings later{48000, 90.0, 343.7 / 48000.0};
    StreamModel model;
    model.SetFilters(FilterSettings{48000, 0.0, 0.01});
    std::vector<double> x(6000, 0.0);
    x[100] = 1.0;  // output block 1, computed at 1024, before the change
    x[600] = 1.0;  // output block 2, computed at 2048, after it
    model.Append(x.data(), 1500);
    EXPECT_EQ(model.NextBoundary(), 2048);
    model.SetFilters(later);
    model.Append(x.data() + 1500, 4500);
    EXPECT_NEAR(static_cast<double>(model.Expected(3, 1636)), 1.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(model.Expected(3, 1639)), 0.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(model.Expected(3, 2139)), 1.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(model.Expected(3, 2136)), 0.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(model.Expected(0, 2136)), 1.0, 1e-12);  // microphone 0 never moves
}

TEST(ReferenceStream, CountChangeZeroesTheRestOfTheBlockAndResetRestarts) {
    StreamModel model;
    std::vector<double> ones(4096, 1.0);
    model.Append(ones.data(), 2500);
    model.ZeroUntilBoundary();
    model.Append(ones.data(), 1000);
    // A step through the centre tap: 1 once it arrives, within the taps' rounding.
    EXPECT_NEAR(static_cast<double>(model.Expected(0, 2499)), 1.0, 1e-15);
    for (int64_t s = 2500; s < 3072; ++s) ASSERT_EQ(static_cast<double>(model.Expected(0, s)), 0.0) << s;
    EXPECT_NEAR(static_cast<double>(model.Expected(0, 3072)), 1.0, 1e-15);
    model.Reset();
    model.Append(ones.data(), 4096);
    for (int64_t s = 0; s < 1024; ++s) ASSERT_EQ(static_cast<double>(model.Expected(0, s)), 0.0) << s;
    for (int64_t s = 1024; s < 1536; ++s) ASSERT_NEAR(static_cast<double>(model.Expected(0, s)), 0.0, 1e-15) << s;
    EXPECT_NEAR(static_cast<double>(model.Expected(0, 1536)), 1.0, 1e-15);
}

TEST(ReferenceStream, NonFiniteInputMarksTheBlocksThatDependOnIt) {
    StreamModel model;
    std::vector<double> x(6 * 1024, 0.5);
    x[1500] = std::nan("");
    model.Append(x.data(), static_cast<int32_t>(x.size()));
    // Input block 1 holds the NaN; output block k comes from input blocks k - 2 and k - 1.
    EXPECT_TRUE(model.FiniteWindow(2047));
    EXPECT_FALSE(model.FiniteWindow(2048));  // output block 2 uses input blocks 0 and 1
    EXPECT_FALSE(model.FiniteWindow(3072));
    EXPECT_TRUE(model.FiniteWindow(4096));
    model.SetWindowBlocks(3);
    EXPECT_FALSE(model.FiniteWindow(4096));
    EXPECT_TRUE(model.FiniteWindow(5120));
}

}  // namespace
}  // namespace kestrivox::reference
