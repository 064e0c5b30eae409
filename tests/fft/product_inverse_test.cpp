// RealFftProductInverse, the inverse transform of a product of packed spectra: the
// same bits as MulPackedSpectra followed by RealFftInverseInPlace at every
// order and scaling (the vector path forms the product inside the inverse's
// first pass), the same statuses, no heap calls, and the convolution theorem
// against FFTW; and the form that keeps only the upper half.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fft/real_fft.h"
#include "tests/fft/fft_test_util.h"

namespace kestrivox::fft::test {
namespace {

// The two calls the fused step stands for.
std::vector<double> ProductThenInverse(const std::vector<double>& a, const std::vector<double>& b, SpecHolder& spec) {
    std::vector<double> out(a.size(), 77.0);
    EXPECT_EQ(MulPackedSpectra(a.data(), b.data(), out.data(), static_cast<int32_t>(a.size())), FftOk);
    EXPECT_EQ(RealFftInverseInPlace(out.data(), spec.get(), spec.work()), FftOk);
    return out;
}

// Positions whose bits differ, and the first of them (-1 when none).
struct BitDifference {
    int64_t count = 0;
    int64_t first = -1;
};
BitDifference CompareBits(const std::vector<double>& got, const std::vector<double>& want) {
    BitDifference d;
    for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
        if (std::memcmp(&got[i], &want[i], sizeof(double)) != 0) {
            if (d.first < 0) d.first = static_cast<int64_t>(i);
            ++d.count;
        }
    }
    if (got.size() != want.size()) d.count += 1;
    return d;
}

// A filter-like factor: unit-modulus bins e^(-i k t), as a steering filter's delay spectrum.
std::vector<double> UnitBins(int64_t n, double t) {
    std::vector<double> h(static_cast<size_t>(n), 0.0);
    h[0] = 1.0;
    for (int64_t k = 1; 2 * k < n; ++k) {
        h[static_cast<size_t>(2 * k - 1)] = std::cos(static_cast<double>(k) * t);
        h[static_cast<size_t>(2 * k)] = -std::sin(static_cast<double>(k) * t);
    }
    if (n > 1) h[static_cast<size_t>(n - 1)] = std::cos(static_cast<double>(n / 2) * t);
    return h;
}

struct FactorCase {
    const char* name;
    bool unitFirst;  // first factor unit-modulus bins instead of noise
    double scaleSecond;
};

TEST(ProductInverse, SameBitsAsProductThenInverseAtEveryOrderAndScaling) {
    const FactorCase factors[] = {{"noise x noise", false, 1.0},
                                  {"unit bins x noise", true, 1.0},
                                  {"noise x large noise", false, 1.0e12},
                                  {"noise x tiny noise", false, 1.0e-200}};
    for (int32_t order = 0; order <= 14; ++order) {
        const int64_t n = int64_t{1} << order;
        for (int32_t flag : kFlags) {
            SpecHolder spec(order, flag);
            ASSERT_EQ(spec.status(), FftOk);
            for (const FactorCase& f : factors) {
                const std::vector<double> a = f.unitFirst ? UnitBins(n, 0.37 + order) : RandomDoubles(n, 100 + order);
                const std::vector<double> b = Scaled(RandomDoubles(n, 200 + order), f.scaleSecond);
                const std::vector<double> want = ProductThenInverse(a, b, spec);
                std::vector<double> got(static_cast<size_t>(n), 55.0);
                ASSERT_EQ(RealFftProductInverse(a.data(), b.data(), got.data(), spec.get(), spec.work()), FftOk);
                const BitDifference d = CompareBits(got, want);
                EXPECT_EQ(d.count, 0) << "order " << order << ", " << FlagName(flag) << ", " << f.name << ": "
                                      << d.count << " of " << n << " values differ, first at " << d.first
                                      << ", relative rms " << RelativeRms(got, want);
            }
        }
    }
}

// The module's case: order 11, InverseByN, many filters against one input
// spectrum, the same output buffer reused (no state may leak between calls).
TEST(ProductInverse, SameBitsOverManyFiltersIntoOneBuffer) {
    SpecHolder spec(11, InverseByN);
    ASSERT_EQ(spec.status(), FftOk);
    const std::vector<double> input = RandomDoubles(2048, 7);
    std::vector<double> got(2048, 0.0);
    for (int filter = 0; filter < 64; ++filter) {
        const std::vector<double> h = UnitBins(2048, 0.013 * filter - 0.3);
        const std::vector<double> want = ProductThenInverse(h, input, spec);
        ASSERT_EQ(RealFftProductInverse(h.data(), input.data(), got.data(), spec.get(), spec.work()), FftOk);
        const BitDifference d = CompareBits(got, want);
        EXPECT_EQ(d.count, 0) << "filter " << filter << ": " << d.count << " values differ, first at " << d.first;
    }
}

// Source and destination the same array: MulPackedSpectra's in-place forms.
TEST(ProductInverse, DestinationMayBeEitherFactor) {
    for (int32_t order : {3, 7, 11, 13}) {
        const int64_t n = int64_t{1} << order;
        SpecHolder spec(order, InverseByN);
        const std::vector<double> a = RandomDoubles(n, 31);
        const std::vector<double> b = RandomDoubles(n, 32);
        const std::vector<double> want = ProductThenInverse(a, b, spec);

        std::vector<double> intoA = a;
        ASSERT_EQ(RealFftProductInverse(intoA.data(), b.data(), intoA.data(), spec.get(), spec.work()), FftOk);
        EXPECT_EQ(CompareBits(intoA, want).count, 0) << "order " << order << ", dst == a";

        std::vector<double> intoB = b;
        ASSERT_EQ(RealFftProductInverse(a.data(), intoB.data(), intoB.data(), spec.get(), spec.work()), FftOk);
        EXPECT_EQ(CompareBits(intoB, want).count, 0) << "order " << order << ", dst == b";
    }
}

TEST(ProductInverse, FactorsAreOnlyRead) {
    SpecHolder spec(11, InverseByN);
    const std::vector<double> a = RandomDoubles(2048, 41);
    const std::vector<double> b = RandomDoubles(2048, 42);
    std::vector<double> a2 = a, b2 = b, out(2048);
    ASSERT_EQ(RealFftProductInverse(a2.data(), b2.data(), out.data(), spec.get(), spec.work()), FftOk);
    EXPECT_EQ(CompareBits(a2, a).count, 0);
    EXPECT_EQ(CompareBits(b2, b).count, 0);
}

// Statuses, with nothing written when a check fails.
TEST(ProductInverse, ChecksAndStatuses) {
    SpecHolder spec(11, InverseByN);
    std::vector<double> a = RandomDoubles(2048, 51), b = RandomDoubles(2048, 52);
    std::vector<double> dst(2048, 9.0);
    const std::vector<double> untouched = dst;

    EXPECT_EQ(RealFftProductInverse(a.data(), b.data(), dst.data(), nullptr, nullptr), FftErrNullPtr);
    EXPECT_EQ(RealFftProductInverse(nullptr, b.data(), dst.data(), spec.get(), spec.work()), FftErrNullPtr);
    EXPECT_EQ(RealFftProductInverse(a.data(), nullptr, dst.data(), spec.get(), spec.work()), FftErrNullPtr);
    EXPECT_EQ(RealFftProductInverse(a.data(), b.data(), nullptr, spec.get(), spec.work()), FftErrNullPtr);
    RealFftSpec dead = *spec.get();
    dead.tag = 0;
    EXPECT_EQ(RealFftProductInverse(a.data(), b.data(), dst.data(), &dead, nullptr), FftErrSpec);
    EXPECT_EQ(CompareBits(dst, untouched).count, 0) << "a failed check wrote the destination";
}

TEST(ProductInverse, NoHeapCallsAtTheModulesOrder) {
    SpecHolder spec(11, InverseByN);
    const std::vector<double> a = RandomDoubles(2048, 61), b = RandomDoubles(2048, 62);
    std::vector<double> dst(2048);
    CountHeapCalls count;
    ASSERT_EQ(RealFftProductInverse(a.data(), b.data(), dst.data(), spec.get(), nullptr), FftOk);
    EXPECT_EQ(HeapCounter::Mallocs(), 0);
    EXPECT_EQ(HeapCounter::Frees(), 0);
}

// Without a work buffer, orders from 13 take their work area from the heap;
// when that fails, neither dst nor upper holds a half-done product.
TEST(ProductInverse, FailedWorkAreaLeavesTheOutputsUntouched) {
    SpecHolder spec(13, InverseByN);
    const int64_t n = int64_t{1} << 13;
    const std::vector<double> a = RandomDoubles(n, 63), b = RandomDoubles(n, 64);
    const std::vector<double> before = RandomDoubles(n, 65);
    std::vector<double> dst = before, upper(before.begin(), before.begin() + n / 2);
    FftStatus whole, half;
    {
        CountHeapCalls count(0);
        whole = RealFftProductInverse(a.data(), b.data(), dst.data(), spec.get(), nullptr);
    }
    EXPECT_EQ(whole, FftErrNoMemory);
    EXPECT_EQ(std::memcmp(dst.data(), before.data(), sizeof(double) * n), 0);
    {
        CountHeapCalls count(0);
        half = RealFftProductInverseUpperHalf(a.data(), b.data(), dst.data(), upper.data(), spec.get(), nullptr);
    }
    EXPECT_EQ(half, FftErrNoMemory);
    EXPECT_EQ(std::memcmp(dst.data(), before.data(), sizeof(double) * n), 0);
    EXPECT_EQ(std::memcmp(upper.data(), before.data(), sizeof(double) * n / 2), 0);
    // And with the allocation granted, the same call succeeds.
    EXPECT_EQ(RealFftProductInverse(a.data(), b.data(), dst.data(), spec.get(), nullptr), FftOk);
}

// Convolution theorem: the inverse of the product is FFTW's c2r of the same
// product (computed in double as the reference formula), scaled by 1/N.
TEST(ProductInverse, MatchesFftwInverseOfTheProduct) {
    for (int32_t order : {7, 10, 11, 12}) {
        const int64_t n = int64_t{1} << order;
        SpecHolder spec(order, InverseByN);
        const std::vector<double> a = RandomDoubles(n, 71), b = RandomDoubles(n, 72);
        std::vector<double> product(static_cast<size_t>(n));
        ASSERT_EQ(MulPackedSpectra(a.data(), b.data(), product.data(), static_cast<int32_t>(n)), FftOk);
        const std::vector<double> want = Scaled(FftwInversePacked(product), 1.0 / static_cast<double>(n));
        std::vector<double> got(static_cast<size_t>(n));
        ASSERT_EQ(RealFftProductInverse(a.data(), b.data(), got.data(), spec.get(), spec.work()), FftOk);
        const double err = RelativeRms(got, want);
        EXPECT_LT(err, FftwDistanceBound(order)) << "order " << order << ": relative rms " << err;
    }
}

// The kept-half form: values N/2 .. N - 1 of ProductInverse's result, bit for
// bit, at every order and scaling (the vector path stores them from the last
// stage straight into `upper`); nothing lands outside `upper`.
TEST(ProductInverseUpperHalf, SameBitsAsTheUpperHalfOfProductInverse) {
    for (int32_t order = 1; order <= 14; ++order) {
        const int64_t n = int64_t{1} << order;
        const int64_t half = n / 2;
        for (int32_t flag : kFlags) {
            SpecHolder spec(order, flag);
            ASSERT_EQ(spec.status(), FftOk);
            const std::vector<double> a = UnitBins(n, 0.29 + order);
            const std::vector<double> b = RandomDoubles(n, 300 + order);
            std::vector<double> whole(static_cast<size_t>(n));
            ASSERT_EQ(RealFftProductInverse(a.data(), b.data(), whole.data(), spec.get(), spec.work()), FftOk);
            const std::vector<double> want(whole.begin() + half, whole.end());

            // One guard value on each side of the kept half.
            std::vector<double> guarded(static_cast<size_t>(half + 2), -3.5);
            std::vector<double> scratch(static_cast<size_t>(n), 55.0);
            ASSERT_EQ(RealFftProductInverseUpperHalf(a.data(), b.data(), scratch.data(), guarded.data() + 1, spec.get(),
                                                     spec.work()),
                      FftOk);
            const std::vector<double> got(guarded.begin() + 1, guarded.end() - 1);
            const BitDifference d = CompareBits(got, want);
            EXPECT_EQ(d.count, 0) << "order " << order << ", " << FlagName(flag) << ": " << d.count << " of " << half
                                  << " values differ, first at " << d.first << ", relative rms "
                                  << RelativeRms(got, want);
            EXPECT_EQ(guarded.front(), -3.5) << "order " << order << ": wrote before the kept half";
            EXPECT_EQ(guarded.back(), -3.5) << "order " << order << ": wrote after the kept half";
        }
    }
}

TEST(ProductInverseUpperHalf, ChecksAndStatuses) {
    SpecHolder spec(11, InverseByN);
    const std::vector<double> a = RandomDoubles(2048, 81), b = RandomDoubles(2048, 82);
    std::vector<double> scratch(2048), upper(1024, 9.0);
    const std::vector<double> untouched = upper;
    EXPECT_EQ(RealFftProductInverseUpperHalf(a.data(), b.data(), scratch.data(), nullptr, spec.get(), spec.work()),
              FftErrNullPtr);
    EXPECT_EQ(RealFftProductInverseUpperHalf(a.data(), b.data(), scratch.data(), upper.data(), nullptr, nullptr),
              FftErrNullPtr);
    EXPECT_EQ(RealFftProductInverseUpperHalf(nullptr, b.data(), scratch.data(), upper.data(), spec.get(), spec.work()),
              FftErrNullPtr);
    EXPECT_EQ(RealFftProductInverseUpperHalf(a.data(), b.data(), nullptr, upper.data(), spec.get(), spec.work()),
              FftErrNullPtr);
    RealFftSpec dead = *spec.get();
    dead.tag = 0;
    EXPECT_EQ(RealFftProductInverseUpperHalf(a.data(), b.data(), scratch.data(), upper.data(), &dead, nullptr),
              FftErrSpec);
    EXPECT_EQ(CompareBits(upper, untouched).count, 0) << "a failed check wrote the kept half";

    CountHeapCalls count;
    ASSERT_EQ(RealFftProductInverseUpperHalf(a.data(), b.data(), scratch.data(), upper.data(), spec.get(), nullptr),
              FftOk);
    EXPECT_EQ(HeapCounter::Mallocs(), 0);
    EXPECT_EQ(HeapCounter::Frees(), 0);
}

}  // namespace
}  // namespace kestrivox::fft::test
