// MulPackedSpectra: odd and even lengths, both in-place forms, the form chosen
// by addresses, checks, and the convolution theorem through the transforms.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fft/real_fft.h"
#include "tests/fft/fft_test_util.h"

namespace kestrivox::fft::test {
namespace {

// Straightforward reference: real bins at 0 (and length - 1 when even), complex pairs between.
std::vector<double> Reference(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = a.size();
    std::vector<double> out(n);
    out[0] = a[0] * b[0];
    size_t pairsEnd = n;
    // An even length ends in a second real bin, so the pairs stop one value earlier. At length 4,
    // out[3] is a real product, pairsEnd is 3 and one pair at 1 and 2 remains; at length 2,
    // pairsEnd is 1 and the loop does not run.
    if (n % 2 == 0) {
        out[n - 1] = a[n - 1] * b[n - 1];
        pairsEnd = n - 1;
    }
    for (size_t re = 1; re + 1 < pairsEnd; re += 2) {
        out[re] = a[re] * b[re] - a[re + 1] * b[re + 1];
        out[re + 1] = a[re] * b[re + 1] + a[re + 1] * b[re];
    }
    return out;
}

// Lengths 1 to 5 reach the edge cases: no pair, a lone Nyquist bin, one pair with and without it.
// The vectors compare with ==, which takes 0.0 and -0.0 as equal; PackedProductBits tells them
// apart.
TEST(PackedProduct, LengthsOddAndEvenAllForms) {
    for (int32_t length : {1, 2, 3, 4, 5, 8, 9, 2047, 2048}) {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::vector<double> a = RandomDoubles(length, 10 + length);
        const std::vector<double> b = RandomDoubles(length, 20 + length);
        const std::vector<double> want = Reference(a, b);

        std::vector<double> dst(static_cast<size_t>(length), 99.0);
        ASSERT_EQ(MulPackedSpectra(a.data(), b.data(), dst.data(), length), FftOk);
        EXPECT_EQ(dst, want) << "out of place";

        std::vector<double> inB = b;  // dst == b: dst multiplied by a
        ASSERT_EQ(MulPackedSpectra(a.data(), inB.data(), inB.data(), length), FftOk);
        EXPECT_EQ(inB, want) << "dst == b";

        std::vector<double> inA = a;  // dst == a: dst multiplied by b
        ASSERT_EQ(MulPackedSpectra(inA.data(), b.data(), inA.data(), length), FftOk);
        EXPECT_EQ(inA, want) << "dst == a";

        // With all three pointers equal, both parts of a pair must be read before either is
        // written, or the new real part would enter the imaginary one. The expected values come
        // from a, since the call overwrites its own inputs.
        std::vector<double> all = a;  // a == b == dst: every bin squared
        ASSERT_EQ(MulPackedSpectra(all.data(), all.data(), all.data(), length), FftOk);
        EXPECT_EQ(all, Reference(a, a)) << "a == b == dst";
    }
}

// The factors are small integers, so every product and sum is exact and == is the right check. At
// length 3 the pair is (3 + 4i)(6 + 7i): 18 - 28 = -10 and 21 + 24 = 45.
TEST(PackedProduct, SmallLengthsByHand) {
    const double a[3] = {2.0, 3.0, 4.0};
    const double b[3] = {5.0, 6.0, 7.0};
    double d[3] = {};
    ASSERT_EQ(MulPackedSpectra(a, b, d, 1), FftOk);
    EXPECT_EQ(d[0], 10.0);
    EXPECT_EQ(d[1], 0.0) << "length 1 writes one value";
    ASSERT_EQ(MulPackedSpectra(a, b, d, 2), FftOk);
    EXPECT_EQ(d[0], 10.0);
    EXPECT_EQ(d[1], 18.0) << "length 2: two real products";
    ASSERT_EQ(MulPackedSpectra(a, b, d, 3), FftOk);
    EXPECT_EQ(d[0], 10.0);
    EXPECT_EQ(d[1], 3.0 * 6.0 - 4.0 * 7.0) << "length 3: one complex pair, no Nyquist";
    EXPECT_EQ(d[2], 3.0 * 7.0 + 4.0 * 6.0);
}

TEST(PackedProduct, UnitImpulseSpectrumIsIdentity) {
    std::vector<double> impulse(2048, 0.0);
    impulse[0] = 1.0;
    // Odd indices hold the real parts, and the last one, 2047, is the Nyquist bin, so one loop
    // sets both. Each pair is then multiplied by 1 + 0i, which returns x without rounding.
    for (size_t i = 1; i < 2048; i += 2) impulse[i] = 1.0;  // R bins 1, I bins 0, R(N/2) = 1
    const std::vector<double> x = RandomDoubles(2048, 5);
    std::vector<double> d(2048);
    ASSERT_EQ(MulPackedSpectra(x.data(), impulse.data(), d.data(), 2048), FftOk);
    EXPECT_EQ(d, x);
}

TEST(PackedProduct, ChecksWriteNothing) {
    double a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8}, d[4] = {9, 9, 9, 9};
    struct Case {
        const double* a;
        const double* b;
        double* dst;
        int32_t length;
        FftStatus want;
    };
    // Null pointers are reported before a bad length: the last case has both and expects
    // FftErrNullPtr. Rows that pass d as a factor put the in-place forms through the same checks.
    const Case cases[] = {
        {nullptr, b, d, 4, FftErrNullPtr}, {a, nullptr, d, 4, FftErrNullPtr},
        {a, b, nullptr, 4, FftErrNullPtr}, {nullptr, nullptr, nullptr, 4, FftErrNullPtr},
        {nullptr, d, d, 4, FftErrNullPtr}, {d, nullptr, d, 4, FftErrNullPtr},
        {a, b, d, 0, FftErrSize},          {a, b, d, -3, FftErrSize},
        {a, d, d, 0, FftErrSize},          {d, b, d, -1, FftErrSize},
        {nullptr, b, d, 0, FftErrNullPtr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulPackedSpectra(c.a, c.b, c.dst, c.length), c.want);
        // d is not refilled between cases, so a stray write also fails the cases after it.
        EXPECT_EQ(std::vector<double>(d, d + 4), std::vector<double>(4, 9.0));
    }
}

TEST(PackedProduct, ProductOfSpectraIsCircularConvolution) {
    constexpr int32_t kOrder = 11;
    constexpr int64_t kN = int64_t{1} << kOrder;
    // InverseByN leaves the forward transforms unscaled and divides by N in the inverse, so y
    // needs no further factor to match the direct sum.
    SpecHolder spec(kOrder, InverseByN);
    const std::vector<double> x = RandomDoubles(kN, 31);
    const std::vector<double> h = RandomDoubles(kN, 32);
    std::vector<double> fx(kN), fh(kN), y(kN);
    ASSERT_EQ(RealFftForward(x.data(), fx.data(), spec.get(), nullptr), FftOk);
    ASSERT_EQ(RealFftForward(h.data(), fh.data(), spec.get(), nullptr), FftOk);
    ASSERT_EQ(MulPackedSpectra(fx.data(), fh.data(), y.data(), kN), FftOk);
    ASSERT_EQ(RealFftInverseInPlace(y.data(), spec.get(), nullptr), FftOk);
    std::vector<double> want(kN);
    for (int64_t i = 0; i < kN; ++i) {
        long double s = 0.0L;
        // Adding kN keeps the index from going negative, as % would keep the sign: i = 0, j = 1
        // gives 2047, the wrap that makes the convolution circular.
        for (int64_t j = 0; j < kN; ++j) s += static_cast<long double>(x[j]) * h[(i - j + kN) % kN];
        want[i] = static_cast<double>(s);
    }
    const double err = RelativeRms(y, want);
    // The two results come from different operations, so they agree only to rounding, not bit for
    // bit.
    EXPECT_LE(err, 1e-15) << "relative rms error " << err;
}

// The same bits as the plain formula whichever kernel runs (the vector path or,
// with KESTRIVOX_FFT_BASELINE=1, the portable one), at every magnitude, in
// every form, and nothing written past `length`.
struct ProductCase {
    const char* name;
    double scale;  // magnitudes around this value
};

class PackedProductBits : public ::testing::TestWithParam<ProductCase> {};

// Values at the case's scale with random signs, plus signed zeros and powers
// of two (and, at the small scale, subnormal products), to catch any
// reordering or fused multiply-add, whose roundings differ.
std::vector<double> ScaledValues(int32_t length, double scale, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(static_cast<size_t>(length));
    for (double& x : v) x = dist(rng) * scale;
    // Both factors get these values at the same places. Pair (3, 4) gives an imaginary part of
    // -0.0, whose sign only a bit comparison sees; pair (5, 6) is (s - si)(1 - i), whose real part
    // cancels to 0 and whose imaginary part is -2s. Lengths 6 and 7 are too short for them.
    if (length > 8) {
        v[3] = 0.0;
        v[4] = -0.0;
        v[5] = scale;
        v[6] = -scale;
    }
    // The last value is the Nyquist bin at even lengths and the imaginary part of the last pair at
    // odd ones.
    v.back() = -0.5 * scale;
    return v;
}

// Compares bytes, so 0.0 and -0.0 differ. got must hold at least want.size() values; first is set
// to -1 when nothing differs.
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
            SCOPED_TRACE(std::string(c.name) + ", length " + std::to_string(length) + ", seed " + std::to_string(seed));
            const std::vector<double> a = ScaledValues(length, c.scale, seed);
            // Only a carries the case's scale, so the products stay near it: about 1e150 in the
            // large case, far from overflow. The seed offset keeps the two factors from being
            // multiples of each other.
            const std::vector<double> b = ScaledValues(length, 1.0, seed + 100);
            const std::vector<double> want = Reference(a, b);
            int first = 0;

            // The eight extra values are guards: a vector store running past the end would replace
            // a 42.0. They are cut off before the bits are compared.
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

// The name becomes part of the test's name, so it must be unique and use only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Scales, PackedProductBits,
                         ::testing::Values(ProductCase{"unit", 1.0}, ProductCase{"large", 1e150},
                                           ProductCase{"tiny", 1e-300},  // products underflow to subnormals
                                           ProductCase{"filter", 1.0 / 2048.0}),
                         [](const ::testing::TestParamInfo<ProductCase>& param) { return param.param.name; });

}  // namespace

}  // namespace kestrivox::fft::test
