// Table contents: the built-in sine table, bit-reversal tables and the
// permutations they drive, the twiddle tables of every kind against long-double
// values, and the exact entries the edge cases pin down.
#include "fft/tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include "fft/real_fft.h"
#include "fft/transform_stages.h"
#include "tests/fft/fft_test_util.h"

namespace kestrivox::fft::test {
namespace {

// Long double digits keep the rounding of the angle well below a double's last place wherever long
// double is the wider type, so the reference values are better than what they judge.
constexpr long double kTwoPi = 6.283185307179586476925286766559005768L;

// Distance in units of the last place of `want` (as a double).
double Ulps(double got, long double want) {
    // The unit comes from `want` rounded to double, but the distance is taken to the unrounded
    // value, so a correctly rounded result scores at most 0.5 rather than 0. The spacing is the
    // one just above |w|. For a zero `want` it would be the smallest denormal, which is why the
    // callers start at k = 1.
    const double w = static_cast<double>(want);
    const double ulp = std::nextafter(std::fabs(w), INFINITY) - std::fabs(w);
    return static_cast<double>(std::fabs(static_cast<long double>(got) - want) / ulp);
}

// Largest error of (cos, -sin) pairs of 2 pi k / size against long double, absolute.
double PairError(const double* pair, int64_t k, int64_t size) {
    const long double t = kTwoPi * static_cast<long double>(k) / static_cast<long double>(size);
    const long double er = std::fabs(pair[0] - std::cos(t));
    // The stored imaginary part is -sin, so adding the sine cancels it. For k = size / 4 the pair
    // is (0, -1) and the sum is -1 + 1 = 0.
    const long double ei = std::fabs(pair[1] + std::sin(t));
    return static_cast<double>(er > ei ? er : ei);
}

constexpr double kTwiddleTolerance = 3e-16;  // about 2.5 ulps of 1.0

TEST(BuiltinSine, ValuesAndEnds) {
    EXPECT_EQ(kBuiltinQuarterSine[0], 0.0);
    EXPECT_EQ(kBuiltinQuarterSine[256], 1.0);
    for (int k = 1; k < 256; ++k) {
        // Index k stands for the angle 2 pi k / 1024, which puts the quarter turn at index 256 and
        // pi/4 at index 128.
        const long double want = std::sin(kTwoPi * k / 1024.0L);
        EXPECT_LE(Ulps(kBuiltinQuarterSine[k], want), 1.0) << "k = " << k;
    }
    // Examples of values within two units in the last place.
    struct Example {
        int k;
        double value;
    };
    for (const Example& e : {Example{1, 0.006135884649154475}, Example{64, 0.3826834323650897},
                             Example{128, 0.7071067811865475}, Example{255, 0.9999811752826011}}) {
        EXPECT_LE(Ulps(kBuiltinQuarterSine[e.k], e.value), 2.0) << "k = " << e.k;
    }
}

// Correctly rounded, as the built-in table is, but for values whose exact sine
// lies within a hair of a midpoint between two doubles: the arguments' own
// rounding in double would move a fifth of them by up to 1.8 units.
TEST(QuarterSine, BuiltForLargeOrdersCorrectlyRounded) {
    if (std::numeric_limits<long double>::digits < 64) GTEST_SKIP() << "no long double wider than double here";
    for (int32_t order : {11, 16, 20}) {
        const int64_t n = int64_t{1} << order;
        // Both ends of the quarter are stored, hence n / 4 + 1 entries. The 64 extra doubles leave
        // room for moving the start up to an aligned address. `table` points into `s`, so `s` must
        // not be resized or released while it is in use.
        std::vector<double> s(static_cast<size_t>(n / 4 + 1 + 64));
        double* table = reinterpret_cast<double*>(AlignUp64(s.data()));
        BuildQuarterSine(order, table);
        EXPECT_EQ(table[0], 0.0);
        EXPECT_EQ(table[n / 4], 1.0);
        double worst = 0.0;
        for (int64_t k = 1; k <= n / 4; ++k) {
            worst = std::max(worst, Ulps(table[k], std::sin(kTwoPi * k / static_cast<long double>(n))));
        }
        // Correct rounding alone gives at most 0.5; the extra 0.01 admits the near-midpoint cases.
        EXPECT_LE(worst, 0.51) << "order " << order;
    }
}

TEST(BitReversalTable, OrderElevenLayout) {
    SpecHolder holder(11, InverseByN);
    const int32_t* t = holder.get()->bitReversal;
    // Order 11 has 1024 complex points, and the table works on indexes of 8 bits, stored times 4.
    // Index 1 reverses to 128, giving the pair 4, 512; index 2 reverses to 64, giving 8, 256;
    // index 3 reverses to 192, giving 12, 768.
    const int32_t head[] = {4, 512, 8, 256, 12, 768};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t[i], head[i]) << "entry " << i;
    // 120 pairs, a 0, the 15 self-reversed values of 8 bits (largest first), a 0.
    for (int i = 0; i < 240; ++i) EXPECT_GE(t[i], 4) << "entry " << i;
    // Of the 256 indexes 16 are their own reversal, which leaves 240 values in 120 pairs. Index 0
    // appears in neither list, so a 0 can end both of them.
    EXPECT_EQ(t[240], 0);
    std::vector<int32_t> palindromes;
    // Counting down yields the largest first, the order in which the table holds them, and
    // stopping at 1 leaves out the self-reversed 0.
    for (int32_t i = 255; i >= 1; --i) {
        int32_t r = 0;
        for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1) << (7 - b);
        if (r == i) palindromes.push_back(4 * i);
    }
    // An 8-bit palindrome is fixed by its upper four bits: 16 of them, less the zero.
    ASSERT_EQ(palindromes.size(), 15u);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(t[241 + i], palindromes[static_cast<size_t>(i)]) << "entry " << 241 + i;
    EXPECT_EQ(t[256], 0);
}

TEST(BitReversalTable, SixteenPointsAndItsExchanges) {
    // The -1 fill makes an entry that was not written differ from the two zeros that end the
    // lists.
    int32_t table[5] = {-1, -1, -1, -1, -1};
    BuildBitReversal(4, table);
    // Two-bit indexes: 1 and 2 exchange (4, 8), 3 is its own reversal (12), and a 0 closes both
    // lists.
    EXPECT_EQ(std::vector<int32_t>(table, table + 5), (std::vector<int32_t>{4, 8, 0, 12, 0}));

    // Complex value p carries the tag p; the permutation is exactly these six exchanges.
    std::vector<double> data(32);
    for (int p = 0; p < 16; ++p) {
        data[static_cast<size_t>(2 * p)] = p;
        data[static_cast<size_t>(2 * p + 1)] = -p;
    }
    BitReverseInPlace(data.data(), 16, table);
    std::vector<int> want(16);
    std::iota(want.begin(), want.end(), 0);
    // The other places, 0, 6, 9 and 15, read the same in both directions and stay put. No place
    // occurs in two exchanges, so their order does not matter.
    for (auto [a, b] : {std::pair{2, 4}, {3, 12}, {10, 5}, {11, 13}, {1, 8}, {7, 14}})
        std::swap(want[static_cast<size_t>(a)], want[static_cast<size_t>(b)]);
    for (int p = 0; p < 16; ++p) {
        EXPECT_EQ(data[static_cast<size_t>(2 * p)], want[static_cast<size_t>(p)]) << "place " << p;
        EXPECT_EQ(data[static_cast<size_t>(2 * p + 1)], -want[static_cast<size_t>(p)]) << "place " << p;
    }
}

int32_t Reverse(int32_t v, int32_t bits) {
    int32_t r = 0;
    // Bit b moves to bit bits - 1 - b, so Reverse(1, 4) is 8. Bits of v at or above `bits` are
    // dropped.
    for (int32_t b = 0; b < bits; ++b) r |= ((v >> b) & 1) << (bits - 1 - b);
    return r;
}

TEST(BitReversalTable, PermutationsAreFullReversalsEverySize) {
    for (int32_t m = 2; m <= 14; ++m) {
        SCOPED_TRACE("m = " + std::to_string(m));
        const int32_t size = 1 << m;
        std::vector<int32_t> table(static_cast<size_t>(size / 4 + 1 + 16));
        BuildBitReversal(m, table.data());
        std::vector<double> src(static_cast<size_t>(2 * size));
        for (int32_t p = 0; p < size; ++p) {
            src[static_cast<size_t>(2 * p)] = p;
            // The half tells the imaginary part from the real one, so a swap within a pair shows
            // up as well as a pair in the wrong place. Both values are exact in double.
            src[static_cast<size_t>(2 * p + 1)] = 0.5 + p;
        }
        std::vector<double> inPlace = src;
        BitReverseInPlace(inPlace.data(), size, table.data());
        // A place the copy skips keeps its -1, which is no valid value here.
        std::vector<double> copied(src.size(), -1.0);
        BitReverseCopy(src.data(), copied.data(), size, table.data());
        for (int32_t p = 0; p < size; ++p) {
            // Reversal is its own inverse, so one expected value serves whether places are read as
            // sources or as destinations.
            const double want = Reverse(p, m);
            ASSERT_EQ(inPlace[static_cast<size_t>(2 * p)], want) << "in place, place " << p;
            ASSERT_EQ(inPlace[static_cast<size_t>(2 * p + 1)], want + 0.5) << "in place, place " << p;
            ASSERT_EQ(copied[static_cast<size_t>(2 * p)], want) << "copy, place " << p;
            ASSERT_EQ(copied[static_cast<size_t>(2 * p + 1)], want + 0.5) << "copy, place " << p;
        }
    }
}

void ExpectPairBits(const double* got, double re, double im, const char* what) {
    EXPECT_EQ(got[0], re) << what;
    // 0.0 == -0.0 holds for doubles, so the value check alone would miss a wrong sign of zero.
    EXPECT_EQ(std::signbit(got[0]), std::signbit(re)) << what << " (sign of the real part)";
    EXPECT_EQ(got[1], im) << what;
    EXPECT_EQ(std::signbit(got[1]), std::signbit(im)) << what << " (sign of the imaginary part)";
}

TEST(TwiddleTables, OrderElevenEdgeEntries) {
    SpecHolder holder(11, InverseByN);
    const RealFftSpec* spec = holder.get();
    const double* r4 = spec->radix4Twiddles;
    // Entry i is six doubles: the pairs for W^i, W^2i and W^3i, with W one 1024th of a turn. The
    // -0.0 is the negated sine of zero.
    ExpectPairBits(r4 + 0, 1.0, -0.0, "radix-4 entry 0, W^0");
    ExpectPairBits(r4 + 2, 1.0, -0.0, "radix-4 entry 0, W^0");
    ExpectPairBits(r4 + 4, 1.0, -0.0, "radix-4 entry 0, W^0");
    // Entry 256 is a quarter turn, so its three powers are -i, -1 and i.
    ExpectPairBits(r4 + 6 * 256, 0.0, -1.0, "radix-4 entry 256, W^256");
    ExpectPairBits(r4 + 6 * 256 + 2, -1.0, -0.0, "radix-4 entry 256, W^512");
    ExpectPairBits(r4 + 6 * 256 + 4, -0.0, 1.0, "radix-4 entry 256, W^768");
    ExpectPairBits(spec->forwardSplit, 0.5, 0.5, "forward split entry 0");
    ExpectPairBits(spec->inverseMerge, 1.0, -0.0, "inverse merge entry 0");
}

TEST(TwiddleTables, Radix4AndSplitAgainstLongDouble) {
    for (int32_t order : {7, 8, 9, 10, 11}) {
        SCOPED_TRACE("order " + std::to_string(order));
        SpecHolder holder(order, NoScaling);
        const RealFftSpec* spec = holder.get();
        const int64_t n = int64_t{1} << order;
        const int64_t half = n / 2;
        double worst = 0.0;
        // The upper end is included: the table has half / 4 + 1 entries. Its angles are fractions
        // of the complex size N / 2, while the split and merge angles below are fractions of N.
        for (int64_t i = 0; i <= half / 4; ++i)
            for (int64_t j = 1; j <= 3; ++j)
                worst = std::max(worst, PairError(spec->radix4Twiddles + 6 * i + 2 * (j - 1), j * i, half));
        EXPECT_LE(worst, kTwiddleTolerance) << "radix-4 table";
        worst = 0.0;
        for (int64_t k = 0; k < n / 4; ++k) {
            worst = std::max(worst, PairError(spec->inverseMerge + 2 * k, k, n));
            const long double t = kTwoPi * k / static_cast<long double>(n);
            // A split entry is (0.5 cos t, 0.5 - 0.5 sin t), not a plain twiddle, so PairError
            // cannot judge it.
            worst = std::max(worst, static_cast<double>(std::fabs(spec->forwardSplit[2 * k] - 0.5L * std::cos(t))));
            worst = std::max(
                worst, static_cast<double>(std::fabs(spec->forwardSplit[2 * k + 1] - (0.5L - 0.5L * std::sin(t)))));
        }
        EXPECT_LE(worst, kTwiddleTolerance) << "split and merge tables";
    }
}

TEST(TwiddleTables, MirroredTwiddlesAreExactCopies) {
    SpecHolder holder(11, NoScaling);
    const double* r4 = holder.get()->radix4Twiddles;
    // W^(Q - i) = (sin, -cos) of W^i mirrored: cos(pi/2 - t) = sin t.
    for (int i = 0; i <= 256; ++i) {
        const double* a = r4 + 6 * i;
        const double* b = r4 + 6 * (256 - i);
        // With b = (sin t, -cos t), the parts must match as equal doubles, not just closely. At i
        // = 128 the entry meets itself, which requires its cosine and sine to be the same double.
        EXPECT_EQ(a[0], -b[1]) << "i = " << i;
        EXPECT_EQ(a[1], -b[0]) << "i = " << i;
    }
}

TEST(TwiddleTables, OrderSixFromBuiltinWithStrideSixteen) {
    SpecHolder holder(6, NoScaling);
    const RealFftSpec* spec = holder.get();
    EXPECT_EQ(spec->bitReversal, nullptr);
    EXPECT_EQ(spec->radix4Twiddles, nullptr);
    ASSERT_NE(spec->forwardSplit, nullptr);
    ASSERT_NE(spec->inverseMerge, nullptr);
    for (int k = 0; k < 16; ++k) {
        // An angle step of 1/64 turn is 1024 / 64 = 16 steps of the built-in table. The cosine is
        // read backwards from the quarter turn: k = 0 takes index 256, which is 1.0.
        EXPECT_EQ(spec->forwardSplit[2 * k], 0.5 * kBuiltinQuarterSine[(16 - k) * 16]) << k;
        EXPECT_EQ(spec->forwardSplit[2 * k + 1], 0.5 - 0.5 * kBuiltinQuarterSine[k * 16]) << k;
        EXPECT_EQ(spec->inverseMerge[2 * k], kBuiltinQuarterSine[(16 - k) * 16]) << k;
        EXPECT_EQ(spec->inverseMerge[2 * k + 1], -kBuiltinQuarterSine[k * 16]) << k;
    }
    // 16 entries of 16 bytes each, the merge table right after the split table.
    EXPECT_EQ(
        reinterpret_cast<const uint8_t*>(spec->inverseMerge) - reinterpret_cast<const uint8_t*>(spec->forwardSplit),
        256);
}

TEST(TwiddleTables, TwoLevelSplitAndMergeFromOrderEighteen) {
    {
        SpecHolder holder(17, NoScaling);
        const auto* split = reinterpret_cast<const uint8_t*>(holder.get()->forwardSplit);
        const auto* merge = reinterpret_cast<const uint8_t*>(holder.get()->inverseMerge);
        EXPECT_EQ(merge - split, 32768 * 16) << "order 17 keeps N/4 entries";
    }
    SpecHolder holder(18, NoScaling);
    const RealFftSpec* spec = holder.get();
    const int64_t n = int64_t{1} << 18;
    // At order 18 a table has 512 fine and 128 coarse pairs of 16 bytes instead of N/4 = 65536
    // pairs. 512 * 128 = 65536, so the products still reach the bins below N/4.
    EXPECT_EQ(
        reinterpret_cast<const uint8_t*>(spec->inverseMerge) - reinterpret_cast<const uint8_t*>(spec->forwardSplit),
        (512 + 128) * 16);
    double worst = 0.0;
    // Here both tables hold plain (cos, -sin) pairs, unlike the halved split entries of the
    // smaller orders tested above.
    for (const double* table : {spec->forwardSplit, spec->inverseMerge}) {
        for (int64_t t = 0; t < 512; ++t) worst = std::max(worst, PairError(table + 2 * t, t, n));
        for (int64_t u = 0; u < 128; ++u) worst = std::max(worst, PairError(table + 1024 + 2 * u, 512 * u, n));
        // fine times coarse gives the factor of any bin below N/4
        for (int64_t k : {1, 511, 512, 513, 40000, 65535}) {
            // Bin 40000 is 78 * 512 + 64: fine entry 64 times coarse entry 78. The coarse part
            // starts 1024 doubles in, after the 512 fine pairs.
            const double* f = table + 2 * (k % 512);
            const double* c = table + 1024 + 2 * (k / 512);
            const double w[2] = {c[0] * f[0] - c[1] * f[1], c[0] * f[1] + c[1] * f[0]};
            worst = std::max(worst, PairError(w, k, n));
        }
    }
    // A product carries the errors of both its factors, hence twice the tolerance.
    EXPECT_LE(worst, 2 * kTwiddleTolerance);
}

TEST(TwiddleTables, RadixTwoCombineAndLevelTables) {
    SpecHolder twelve(12, NoScaling);
    double worst = 0.0;
    for (int64_t i = 0; i < 512; ++i) worst = std::max(worst, PairError(twelve.get()->radix2Combine + 2 * i, i, 2048));
    EXPECT_LE(worst, kTwiddleTolerance) << "radix-2 combine table";

    // Order 13: one level, m = 12 split as 16 rows by 256 columns. The table is
    // read group of four columns, then row t' (bit-reversed t), then column.
    SpecHolder thirteen(13, NoScaling);
    const RealFftSpec* spec = thirteen.get();
    // `tw` runs straight through the table, so the nesting of the loops is the layout under test.
    // Column 5 (j0 = 4, i = 1) at tp = 1 is pair 64 + 4 + 1 = 69; tp = 1 means row 8, so the pair
    // must be W^40 of 4096.
    const double* tw = spec->levelTwiddles[0];
    worst = 0.0;
    for (int32_t j0 = 0; j0 < 256; j0 += 4)
        for (int32_t tp = 0; tp < 16; ++tp)
            for (int32_t i = 0; i < 4; ++i, tw += 2)
                worst = std::max(worst, PairError(tw, int64_t{j0 + i} * Reverse(tp, 4), 4096));
    EXPECT_LE(worst, kTwiddleTolerance) << "level twiddle table";
    worst = 0.0;
    // The 16-point row transform needs 16 / 4 + 1 = 5 entries, in the same three-pair form as the
    // main radix-4 table.
    for (int64_t i = 0; i <= 4; ++i)
        for (int64_t j = 1; j <= 3; ++j)
            worst = std::max(worst, PairError(spec->levelRadix4[0] + 6 * i + 2 * (j - 1), j * i, 16));
    EXPECT_LE(worst, kTwiddleTolerance) << "level radix-4 table";
}

}  // namespace
}  // namespace kestrivox::fft::test
