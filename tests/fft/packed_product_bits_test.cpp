// MulPackedSpectra gives the bits of the plain scalar formula whichever kernel
// runs (the vector path or, with KESTRIVOX_FFT_BASELINE=1, the portable one),
// at every magnitude, in every form, and writes nothing past `length`.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fft/real_fft.h"

namespace {

struct ProductCase {
    const char* name;
    double scale;  // magnitudes around this value
};

class PackedProductBits : public ::testing::TestWithParam<ProductCase> {};

// Values at the case's scale with random signs, plus signed zeros and powers
// of two (and, at the small scale, subnormal products), to catch any
// reordering or fused multiply-add, whose roundings differ.
std::vector<double> Values(int32_t length, double scale, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(static_cast<size_t>(length));
    for (double& x : v) x = dist(rng) * scale;
    if (length > 8) {
        v[3] = 0.0;
        v[4] = -0.0;
        v[5] = scale;
        v[6] = -scale;
    }
    v.back() = -0.5 * scale;
    return v;
}

// Each product rounded on its own, in the order of the formula.
std::vector<double> Reference(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = a.size();
    std::vector<double> out(n);
    out[0] = a[0] * b[0];
    size_t pairsEnd = n;
    if (n % 2 == 0) {
        out[n - 1] = a[n - 1] * b[n - 1];
        pairsEnd = n - 1;
    }
    for (size_t re = 1; re + 1 < pairsEnd; re += 2) {
        const double pr = a[re] * b[re], qi = a[re + 1] * b[re + 1];
        const double pi = a[re] * b[re + 1], qr = a[re + 1] * b[re];
        out[re] = pr - qi;
        out[re + 1] = pi + qr;
    }
    return out;
}

int DifferingBits(const std::vector<double>& got, const std::vector<double>& want, int* first) {
    int differing = 0;
    *first = -1;
    for (size_t i = 0; i < want.size(); ++i) {
        if (std::memcmp(&got[i], &want[i], sizeof(double)) != 0) {
            if (*first < 0) *first = static_cast<int>(i);
            ++differing;
        }
    }
    return differing;
}

TEST_P(PackedProductBits, SameBitsAsTheScalarFormula) {
    const ProductCase& c = GetParam();
    for (int32_t length : {6, 7, 9, 10, 2047, 2048}) {
        for (uint64_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", length " + std::to_string(length) + ", seed " +
                         std::to_string(seed));
            const std::vector<double> a = Values(length, c.scale, seed);
            const std::vector<double> b = Values(length, 1.0, seed + 100);
            const std::vector<double> want = Reference(a, b);
            int first = 0;

            std::vector<double> dst(static_cast<size_t>(length) + 8, 42.0);
            ASSERT_EQ(MulPackedSpectra(a.data(), b.data(), dst.data(), length), FftOk);
            for (size_t i = static_cast<size_t>(length); i < dst.size(); ++i) EXPECT_EQ(dst[i], 42.0) << "wrote " << i;
            dst.resize(static_cast<size_t>(length));
            EXPECT_EQ(DifferingBits(dst, want, &first), 0) << "out of place, first at " << first;

            std::vector<double> inA = a;  // dst == a
            ASSERT_EQ(MulPackedSpectra(inA.data(), b.data(), inA.data(), length), FftOk);
            EXPECT_EQ(DifferingBits(inA, want, &first), 0) << "dst == a, first at " << first;

            std::vector<double> inB = b;  // dst == b
            ASSERT_EQ(MulPackedSpectra(a.data(), inB.data(), inB.data(), length), FftOk);
            EXPECT_EQ(DifferingBits(inB, want, &first), 0) << "dst == b, first at " << first;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, PackedProductBits,
                         ::testing::Values(ProductCase{"unit", 1.0}, ProductCase{"large", 1e150},
                                           ProductCase{"tiny", 1e-300},  // products underflow to subnormals
                                           ProductCase{"filter", 1.0 / 2048.0}),
                         [](const ::testing::TestParamInfo<ProductCase>& param) { return param.param.name; });

}  // namespace
