// The block product against MulPackedSpectra: the same bits in every value,
// whichever kernel runs, and nothing written outside the 2048 values.
#include "array/spectrum_product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "fft/real_fft.h"

namespace {

constexpr int kLength = 2048;

struct ProductCase {
    const char* name;
    double scale;  // magnitudes around this value
};

class BlockSpectraProduct : public ::testing::TestWithParam<ProductCase> {};

// Values at the case's scale with random signs, plus signed zeros, powers of
// two and (at the small scale) subnormals, to catch any reordering or fused
// multiply-add, whose roundings differ.
std::vector<double> Values(double scale, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(kLength);
    for (double& x : v) x = dist(rng) * scale;
    v[3] = 0.0;
    v[4] = -0.0;
    v[100] = scale;
    v[101] = -scale;
    v[2047] = -0.5 * scale;
    return v;
}

uint64_t Bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

TEST_P(BlockSpectraProduct, SameBitsAsMulPackedSpectra) {
    const ProductCase& c = GetParam();
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        const std::vector<double> filter = Values(c.scale, seed);
        const std::vector<double> input = Values(1.0, seed + 100);
        std::vector<double> want(kLength), got(kLength + 8, 42.0);
        ASSERT_EQ(MulPackedSpectra(filter.data(), input.data(), want.data(), kLength), FftOk);
        kestrivox::array::MultiplyBlockSpectra(filter.data(), input.data(), got.data());
        int differing = 0, first = -1;
        for (int i = 0; i < kLength; ++i) {
            if (Bits(got[static_cast<size_t>(i)]) != Bits(want[static_cast<size_t>(i)])) {
                if (first < 0) first = i;
                ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << c.name << ", seed " << seed << ": " << differing << " values differ, first at "
                                << first << " (" << got[static_cast<size_t>(first < 0 ? 0 : first)] << " vs "
                                << want[static_cast<size_t>(first < 0 ? 0 : first)] << "); vector kernel "
                                << kestrivox::array::SpectrumProductIsVectorised();
        for (int i = kLength; i < kLength + 8; ++i) EXPECT_EQ(got[static_cast<size_t>(i)], 42.0) << "wrote " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, BlockSpectraProduct,
                         ::testing::Values(ProductCase{"unit", 1.0}, ProductCase{"large", 1e150},
                                           ProductCase{"tiny", 1e-300},  // products underflow to subnormals
                                           ProductCase{"filter", 1.0 / 2048.0}),
                         [](const ::testing::TestParamInfo<ProductCase>& param) { return param.param.name; });

}  // namespace
