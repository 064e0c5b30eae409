// Straight-line small-order kernels against a long-double DFT computed here,
// plain and scaled, in place and out of place, plus exact small cases; then
// the whole transforms of orders 0 to 7 through the public interface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "fft/real_fft.h"
#include "fft/small/kernels.h"
#include "tests/fft/fft_test_util.h"

namespace kestrivox::fft {
namespace {

// Relative rms error allowed against the long-double reference: about 2.3
// units in the last place of a double; these kernels reach about 2.1e-16 at
// worst (32-point complex), a twiddle wrong in its 9th digit gives ~1e-9.
constexpr double kRelRmsBound = 5e-16;

constexpr long double kPi = 3.141592653589793238462643383279502884L;

std::vector<double> RandomDoubles(size_t count, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(count);
    for (double& x : v) x = dist(rng);
    return v;
}

// sqrt(sum (got - want)^2 / sum want^2)
double RelativeRms(const std::vector<double>& got, const std::vector<long double>& want) {
    long double err = 0.0L, ref = 0.0L;
    for (size_t i = 0; i < want.size(); ++i) {
        const long double d = static_cast<long double>(got[i]) - want[i];
        err += d * d;
        ref += want[i] * want[i];
    }
    return static_cast<double>(std::sqrt(err / ref));
}

// Edge-first spectrum R0, R(N/2), R1, I1, ... of N real values, X[k] = sum x[n] e^(-2 pi i k n / N).
std::vector<long double> ReferenceRealForward(const std::vector<double>& x) {
    const size_t n = x.size();
    std::vector<long double> re(n / 2 + 1), im(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k) {
        for (size_t j = 0; j < n; ++j) {
            const long double a = 2.0L * kPi * static_cast<long double>((k * j) % n) / static_cast<long double>(n);
            re[k] += x[j] * std::cos(a);
            im[k] -= x[j] * std::sin(a);
        }
    }
    std::vector<long double> out(n);
    out[0] = re[0];
    if (n == 1) return out;
    out[1] = re[n / 2];
    for (size_t k = 1; k < n / 2; ++k) {
        out[2 * k] = re[k];
        out[2 * k + 1] = im[k];
    }
    return out;
}

// x[n] = R0 + (-1)^n R(N/2) + 2 sum_k (Rk cos - Ik sin), from an edge-first spectrum.
std::vector<long double> ReferenceRealInverse(const std::vector<double>& spectrum) {
    const size_t n = spectrum.size();
    std::vector<long double> x(n);
    for (size_t j = 0; j < n; ++j) {
        long double sum = spectrum[0];
        if (n > 1) sum += (j % 2 == 0 ? 1.0L : -1.0L) * spectrum[1];
        for (size_t k = 1; k < n / 2; ++k) {
            const long double a = 2.0L * kPi * static_cast<long double>((k * j) % n) / static_cast<long double>(n);
            sum += 2.0L * (spectrum[2 * k] * std::cos(a) - spectrum[2 * k + 1] * std::sin(a));
        }
        x[j] = sum;
    }
    return x;
}

// Natural-order complex DFT of 32 values (interleaved), sign -1 forward, +1 inverse, unnormalised.
std::vector<long double> ReferenceComplex(const std::vector<double>& z, int sign) {
    const size_t m = z.size() / 2;
    std::vector<long double> out(2 * m);
    for (size_t k = 0; k < m; ++k) {
        long double re = 0.0L, im = 0.0L;
        for (size_t j = 0; j < m; ++j) {
            const long double a =
                sign * 2.0L * kPi * static_cast<long double>((k * j) % m) / static_cast<long double>(m);
            const long double c = std::cos(a), s = std::sin(a);
            re += z[2 * j] * c - z[2 * j + 1] * s;
            im += z[2 * j] * s + z[2 * j + 1] * c;
        }
        out[2 * k] = re;
        out[2 * k + 1] = im;
    }
    return out;
}

enum class Kernel { RealForward, RealInverse, ComplexForward, ComplexInverse };

struct KernelCase {
    Kernel kernel;
    int32_t order;  // log2 of the real length; 6 for the 32-point complex kernels
    bool scaled;
    bool inPlace;  // the inverse kernels are always in place
};

std::string CaseName(const testing::TestParamInfo<KernelCase>& info) {
    const KernelCase& c = info.param;
    static const char* const kNames[] = {"RealForward", "RealInverse", "ComplexForward", "ComplexInverse"};
    return std::string(kNames[static_cast<int>(c.kernel)]) + "Order" + std::to_string(c.order) +
           (c.scaled ? "Scaled" : "Plain") + (c.inPlace ? "InPlace" : "OutOfPlace");
}

void PrintTo(const KernelCase& c, std::ostream* os) { *os << CaseName(testing::TestParamInfo<KernelCase>(c, 0)); }

std::vector<KernelCase> AllKernelCases() {
    std::vector<KernelCase> cases;
    for (bool scaled : {false, true}) {
        for (int32_t order = 0; order <= 5; ++order) {
            cases.push_back({Kernel::RealForward, order, scaled, false});
            cases.push_back({Kernel::RealForward, order, scaled, true});
            // Orders 0 and 1 go through the forward kernels inside SmallRealInverse.
            cases.push_back({Kernel::RealInverse, order, scaled, true});
        }
        cases.push_back({Kernel::ComplexForward, 6, scaled, false});
        cases.push_back({Kernel::ComplexForward, 6, scaled, true});
        cases.push_back({Kernel::ComplexInverse, 6, scaled, true});
    }
    return cases;
}

class SmallKernelAccuracy : public testing::TestWithParam<KernelCase> {};

// Every kernel against the long-double reference; a scaled kernel against
// factor times the reference. Out of place the source must stay untouched.
TEST_P(SmallKernelAccuracy, MatchesLongDoubleDft) {
    const KernelCase& c = GetParam();
    const size_t n = size_t{1} << c.order;
    const double factor = 0.3;  // not a power of two, so a missing or doubled factor shows
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        const std::vector<double> input = RandomDoubles(n, seed * 7919 + static_cast<uint64_t>(c.order));
        std::vector<long double> want;
        switch (c.kernel) {
            case Kernel::RealForward: want = ReferenceRealForward(input); break;
            case Kernel::RealInverse: want = ReferenceRealInverse(input); break;
            case Kernel::ComplexForward: want = ReferenceComplex(input, -1); break;
            case Kernel::ComplexInverse: want = ReferenceComplex(input, +1); break;
        }
        if (c.scaled) {
            for (long double& w : want) w *= factor;
        }

        std::vector<double> src = input;
        std::vector<double> dst(n, -12345.0);
        double* out = c.inPlace ? src.data() : dst.data();
        switch (c.kernel) {
            case Kernel::RealForward:
                if (c.scaled)
                    SmallRealForwardScaled(c.order, src.data(), out, factor);
                else
                    SmallRealForward(c.order, src.data(), out);
                break;
            case Kernel::RealInverse:
                if (c.scaled)
                    SmallRealInverseScaled(c.order, out, factor);
                else
                    SmallRealInverse(c.order, out);
                break;
            case Kernel::ComplexForward:
                if (c.scaled)
                    ComplexForward32Scaled(src.data(), out, factor);
                else
                    ComplexForward32(src.data(), out);
                break;
            case Kernel::ComplexInverse:
                if (c.scaled)
                    ComplexInverse32Scaled(out, factor);
                else
                    ComplexInverse32(out);
                break;
        }
        const std::vector<double> got(out, out + n);
        const double err = RelativeRms(got, want);
        EXPECT_LE(err, kRelRmsBound) << "relative rms error " << err << " (seed " << seed << ")";
        if (!c.inPlace) {
            EXPECT_EQ(src, input) << "the source was written (seed " << seed << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllKernels, SmallKernelAccuracy, testing::ValuesIn(AllKernelCases()), CaseName);

// Every single bin (and every single sample) maps exactly where the reference
// says: catches a swapped output or a sign slip that random data could mask
// only in its rms.
TEST(SmallKernelBasis, EveryUnitVectorMatchesTheReference) {
    for (int32_t order = 0; order <= 5; ++order) {
        const size_t n = size_t{1} << order;
        for (size_t i = 0; i < n; ++i) {
            std::vector<double> unit(n, 0.0);
            unit[i] = 1.0;
            std::vector<double> fwd(n);
            SmallRealForward(order, unit.data(), fwd.data());
            const std::vector<long double> wantFwd = ReferenceRealForward(unit);
            for (size_t k = 0; k < n; ++k) {
                EXPECT_NEAR(fwd[k], static_cast<double>(wantFwd[k]), 1e-15)
                    << "forward order " << order << ", x[" << i << "] = 1, output " << k;
            }
            std::vector<double> inv = unit;
            SmallRealInverse(order, inv.data());
            const std::vector<long double> wantInv = ReferenceRealInverse(unit);
            for (size_t k = 0; k < n; ++k) {
                EXPECT_NEAR(inv[k], static_cast<double>(wantInv[k]), 2e-15)
                    << "inverse order " << order << ", spectrum[" << i << "] = 1, output " << k;
            }
        }
    }
}

// The packed order a whole transform returns: the edge-first kernel output
// with R(N/2) moved from place 1 to the end.
std::vector<double> EdgeFirstToPacked(std::vector<double> v) {
    if (v.size() <= 2) return v;
    const double nyquist = v[1];
    for (size_t j = 1; j + 1 < v.size(); ++j) v[j] = v[j + 1];
    v.back() = nyquist;
    return v;
}

// Exact small cases with integer data: every value is exactly representable,
// so the kernels must reproduce them bit for bit.
struct ExactCase {
    const char* what;
    int32_t order;
    bool inverse;
    double factor;                 // 1.0: plain kernel
    std::vector<double> input;     // forward: x; inverse: edge-first spectrum R0, R(N/2), R1, I1, ...
    std::vector<double> expected;  // forward: packed spectrum; inverse: x
};

// x = 3, 5, 11, 17 (and R0, R(N/2), R1, I1 = 3, 5, 11, 17 for the inverse).
const ExactCase kExactCases[] = {
    {"forward order 0: dst[0] = x0", 0, false, 1.0, {3}, {3}},
    {"forward order 0 scaled", 0, false, 0.5, {3}, {1.5}},
    {"forward order 1: x0 + x1, x0 - x1", 1, false, 1.0, {3, 5}, {8, -2}},
    {"forward order 1 scaled", 1, false, 0.5, {3, 5}, {4, -1}},
    {"forward order 2: x0+x1+x2+x3, x0-x2, x3-x1, x0-x1+x2-x3", 2, false, 1.0, {3, 5, 11, 17}, {36, -8, 12, -8}},
    {"forward order 2 scaled by 1/4", 2, false, 0.25, {3, 5, 11, 17}, {9, -2, 3, -2}},
    {"forward order 3: impulse gives all ones", 3, false, 1.0, {1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 1, 0, 1, 0, 1}},
    {"forward order 3: constant gives R0 = N", 3, false, 1.0, {2, 2, 2, 2, 2, 2, 2, 2}, {16, 0, 0, 0, 0, 0, 0, 0}},
    {"forward order 3: alternating gives R(N/2) = N",
     3,
     false,
     1.0,
     {1, -1, 1, -1, 1, -1, 1, -1},
     {0, 0, 0, 0, 0, 0, 0, 8}},
    {"inverse order 0: x0 = R0", 0, true, 1.0, {3}, {3}},
    {"inverse order 1: R0 + R1, R0 - R1", 1, true, 1.0, {3, 5}, {8, -2}},
    {"inverse order 1 halved", 1, true, 0.5, {3, 5}, {4, -1}},
    {"inverse order 2: R0+2R1+R2, R0-2I1-R2, R0-2R1+R2, R0+2I1-R2", 2, true, 1.0, {3, 5, 11, 17}, {30, -36, -14, 32}},
    {"inverse order 2 quartered", 2, true, 0.25, {3, 5, 11, 17}, {7.5, -9, -3.5, 8}},
    {"inverse order 4: R0 only gives a constant",
     4,
     true,
     1.0,
     {16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16}},
    {"inverse order 4: R(N/2) only alternates",
     4,
     true,
     1.0,
     {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1}},
    {"inverse order 5 scaled: R0 only",
     5,
     true,
     1.0 / 32,
     {32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     std::vector<double>(32, 1.0)},
};

TEST(SmallKernelExactCases, ReproduceTheFormulas) {
    for (const ExactCase& c : kExactCases) {
        std::vector<double> got = c.input;
        if (c.inverse) {
            if (c.factor == 1.0)
                SmallRealInverse(c.order, got.data());
            else
                SmallRealInverseScaled(c.order, got.data(), c.factor);
        } else {
            std::vector<double> edgeFirst(got.size());
            if (c.factor == 1.0)
                SmallRealForward(c.order, got.data(), edgeFirst.data());
            else
                SmallRealForwardScaled(c.order, got.data(), edgeFirst.data(), c.factor);
            got = EdgeFirstToPacked(edgeFirst);
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// Inverse after forward gives N times the input, for every real order, and
// the 32-point complex pair gives 32 times the input.
TEST(SmallKernelRoundTrip, InverseAfterForwardScalesByN) {
    for (int32_t order = 0; order <= 5; ++order) {
        const size_t n = size_t{1} << order;
        const std::vector<double> x = RandomDoubles(n, 99 + static_cast<uint64_t>(order));
        std::vector<double> v = x;
        SmallRealForward(order, v.data(), v.data());
        SmallRealInverseScaled(order, v.data(), 1.0 / static_cast<double>(n));
        const std::vector<long double> want(x.begin(), x.end());
        const double err = RelativeRms(v, want);
        EXPECT_LE(err, kRelRmsBound) << "order " << order << ": relative rms error " << err;
    }
    const std::vector<double> z = RandomDoubles(64, 4242);
    std::vector<double> v = z;
    ComplexForward32(v.data(), v.data());
    ComplexInverse32Scaled(v.data(), 1.0 / 32);
    const double err = RelativeRms(v, std::vector<long double>(z.begin(), z.end()));
    EXPECT_LE(err, kRelRmsBound) << "complex 32: relative rms error " << err;
}

// ---- whole transforms of the small orders, through the public interface ----

// Exact cases of the whole transform: packed spectrum in and out, every value
// an exact binary fraction, so the results must match bit for bit.
struct WholeCase {
    const char* what;
    int32_t order;
    int32_t flag;
    bool inverse;
    std::vector<double> input;  // forward: x; inverse: packed spectrum R0, R1, I1, ..., R(N/2)
    std::vector<double> expected;
};

// x = 3, 5, 11, 17; packed spectrum R0, R1, I1, R2 = 3, 11, 17, 5 (the kernel cases' values, packed).
const WholeCase kWholeCases[] = {
    {"forward order 0: dst[0] = x0", 0, NoScaling, false, {3}, {3}},
    {"forward order 0 under ForwardByN (1/N = 1)", 0, ForwardByN, false, {3}, {3}},
    {"forward order 1: x0 + x1, x0 - x1", 1, InverseByN, false, {3, 5}, {8, -2}},
    {"forward order 1 under ForwardByN: halved", 1, ForwardByN, false, {3, 5}, {4, -1}},
    {"forward order 2: x0+x1+x2+x3, x0-x2, x3-x1, x0-x1+x2-x3", 2, NoScaling, false, {3, 5, 11, 17}, {36, -8, 12, -8}},
    {"forward order 2 under ForwardByN: quartered", 2, ForwardByN, false, {3, 5, 11, 17}, {9, -2, 3, -2}},
    {"forward order 2 under BothBySqrtN: halved", 2, BothBySqrtN, false, {3, 5, 11, 17}, {18, -4, 6, -4}},
    {"inverse order 0: x0 = R0 under InverseByN", 0, InverseByN, true, {3}, {3}},
    {"inverse order 0: x0 = R0 under BothBySqrtN", 0, BothBySqrtN, true, {3}, {3}},
    {"inverse order 1: R0 + R1, R0 - R1", 1, NoScaling, true, {3, 5}, {8, -2}},
    {"inverse order 1 under InverseByN: halved", 1, InverseByN, true, {3, 5}, {4, -1}},
    {"inverse order 2: R0+2R1+R2, R0-2I1-R2, R0-2R1+R2, R0+2I1-R2",
     2,
     ForwardByN,
     true,
     {3, 11, 17, 5},
     {30, -36, -14, 32}},
    {"inverse order 2 under InverseByN: quartered", 2, InverseByN, true, {3, 11, 17, 5}, {7.5, -9, -3.5, 8}},
    {"forward order 3: impulse gives all ones",
     3,
     NoScaling,
     false,
     {1, 0, 0, 0, 0, 0, 0, 0},
     {1, 1, 0, 1, 0, 1, 0, 1}},
};

TEST(SmallOrderWholeTransform, ExactCases) {
    for (const WholeCase& c : kWholeCases) {
        test::SpecHolder spec(c.order, c.flag);
        ASSERT_EQ(spec.status(), FftOk) << c.what;
        for (bool inPlace : {false, true}) {
            std::vector<double> src = c.input;
            std::vector<double> dst(c.input.size(), -99.0);
            double* out = inPlace ? src.data() : dst.data();
            const FftStatus status = c.inverse ? RealFftInverse(src.data(), out, spec.get(), nullptr)
                                               : RealFftForward(src.data(), out, spec.get(), nullptr);
            ASSERT_EQ(status, FftOk) << c.what;
            EXPECT_EQ(std::vector<double>(out, out + c.input.size()), c.expected)
                << c.what << (inPlace ? " (in place)" : " (out of place)");
        }
    }
}

// Orders 5, 6 and 7 meet at the boundaries between the straight-line kernels,
// the order-6 kernel with its split and merge steps, and the table-driven
// path: each must match the long-double definitions in both directions,
// scaled as its flag says, in place and out of place, with a null work buffer
// and no heap call.
TEST(SmallOrderWholeTransform, KernelPathBoundariesMatchTheDefinitions) {
    for (int32_t order = 0; order <= 7; ++order) {
        const int64_t n = int64_t{1} << order;
        const std::vector<double> x = test::RandomDoubles(n, 3100 + static_cast<uint64_t>(order));
        const std::vector<double> packed = test::RandomDoubles(n, 4100 + static_cast<uint64_t>(order));
        const std::vector<long double> wantForward = test::LongDoubleDftForwardPacked(x);
        const std::vector<long double> wantInverse = test::LongDoubleDftInversePacked(packed);
        for (int32_t flag : test::kFlags) {
            test::SpecHolder spec(order, flag);
            ASSERT_EQ(spec.status(), FftOk);
            const RealFftSpec* sp = spec.get();
            const long double forwardFactor = sp->scaleForward == 1 ? sp->scale : 1.0;
            const long double inverseFactor = sp->scaleInverse == 1 ? sp->scale : 1.0;
            for (bool inPlace : {false, true}) {
                const std::string where = "order " + std::to_string(order) + ", " + test::FlagName(flag) +
                                          (inPlace ? ", in place" : ", out of place");
                std::vector<double> src = x;
                std::vector<double> dst(static_cast<size_t>(n));
                std::vector<double>& out = inPlace ? src : dst;
                int64_t mallocs = 0;
                {
                    test::CountHeapCalls counting;
                    ASSERT_EQ(RealFftForward(src.data(), out.data(), sp, nullptr), FftOk) << where;
                    mallocs = test::HeapCounter::Mallocs();
                }
                EXPECT_EQ(mallocs, 0) << where << ": forward allocated";
                std::vector<long double> want = wantForward;
                for (long double& w : want) w *= forwardFactor;
                double err = RelativeRms(out, want);
                EXPECT_LE(err, kRelRmsBound) << where << ": forward relative rms error " << err;
                if (!inPlace) {
                    EXPECT_EQ(src, x) << where << ": forward wrote its source";
                }

                src = packed;
                {
                    test::CountHeapCalls counting;
                    ASSERT_EQ(RealFftInverse(src.data(), out.data(), sp, nullptr), FftOk) << where;
                    mallocs = test::HeapCounter::Mallocs();
                }
                EXPECT_EQ(mallocs, 0) << where << ": inverse allocated";
                want = wantInverse;
                for (long double& w : want) w *= inverseFactor;
                err = RelativeRms(out, want);
                EXPECT_LE(err, kRelRmsBound) << where << ": inverse relative rms error " << err;
                if (!inPlace) {
                    EXPECT_EQ(src, packed) << where << ": inverse wrote its source";
                }
            }
        }
    }
}

}  // namespace
}  // namespace kestrivox::fft
