// Transform behaviour beyond accuracy: argument checks and their order, exact
// edge cases at the module's order, scaling relations, in place against out of
// place, a read-only spec, heap use, and the sensitivity of the error bound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include "fft/real_fft.h"
#include "tests/fft/fft_test_util.h"

namespace kestrivox::fft::test {
namespace {

using TransformFn = FftStatus (*)(const double*, double*, const RealFftSpec*, void*);

// Both directions share one signature, so a test can loop over them and put the name in its
// failure trace.
struct NamedTransform {
    const char* name;
    TransformFn fn;
};
const NamedTransform kTransforms[] = {{"forward", RealFftForward}, {"inverse", RealFftInverse}};

// ---- checks ----------------------------------------------------------------------

TEST(TransformChecks, OrderOfChecksAndNothingWritten) {
    SpecHolder holder(11, InverseByN);
    // The copy differs from the live spec in its tag alone. Its table pointers still lead into the
    // holder's block, so the tag is the one thing that can cause a refusal.
    RealFftSpec dead = *holder.get();
    dead.tag = 0;
    std::vector<double> src(2048, 1.0), dst(2048, 5.0);
    struct Case {
        const char* what;
        const double* src;
        double* dst;
        const RealFftSpec* spec;
        FftStatus want;
    };
    // The expected codes fix the order of the checks: a null spec first, then the tag, then the
    // data pointers. A dead spec with a null src must report FftErrSpec, which would come out as
    // FftErrNullPtr if the pointers were looked at before the tag.
    const Case cases[] = {
        {"null spec", src.data(), dst.data(), nullptr, FftErrNullPtr},
        {"null spec and pointers", nullptr, nullptr, nullptr, FftErrNullPtr},
        {"dead spec", src.data(), dst.data(), &dead, FftErrSpec},
        {"dead spec, null src", nullptr, dst.data(), &dead, FftErrSpec},
        {"dead spec, null dst", src.data(), nullptr, &dead, FftErrSpec},
        {"null src", nullptr, dst.data(), holder.get(), FftErrNullPtr},
        {"null dst", src.data(), nullptr, holder.get(), FftErrNullPtr},
    };
    for (const NamedTransform& t : kTransforms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(t.name) + ": " + c.what);
            EXPECT_EQ(t.fn(c.src, c.dst, c.spec, nullptr), c.want);
            // Checked after each call, so a write is pinned to the case that made it.
            EXPECT_EQ(dst, std::vector<double>(2048, 5.0));
            EXPECT_EQ(src, std::vector<double>(2048, 1.0));
        }
    }
    // The in-place entry points must give the same codes, with one data pointer standing for both
    // source and destination.
    EXPECT_EQ(RealFftForwardInPlace(nullptr, holder.get(), nullptr), FftErrNullPtr);
    EXPECT_EQ(RealFftInverseInPlace(nullptr, holder.get(), nullptr), FftErrNullPtr);
    EXPECT_EQ(RealFftForwardInPlace(dst.data(), &dead, nullptr), FftErrSpec);
    EXPECT_EQ(RealFftInverseInPlace(dst.data(), nullptr, nullptr), FftErrNullPtr);
    EXPECT_EQ(dst, std::vector<double>(2048, 5.0));
}

// ---- exact cases at order 11 -------------------------------------------------------

constexpr int64_t kN = 2048;
constexpr double kPi = 3.141592653589793;

std::vector<double> Forward11(const std::vector<double>& x) {
    SpecHolder spec(11, InverseByN);
    // InverseByN leaves the forward direction unscaled, which is why the peaks expected from this
    // helper are N or N/2.
    std::vector<double> out(kN);
    // The status is checked with EXPECT because ASSERT returns without a value and so cannot be
    // used in a function that returns one.
    EXPECT_EQ(RealFftForward(x.data(), out.data(), spec.get(), nullptr), FftOk);
    return out;
}

// The argument is taken by value, transformed in place and handed back, so the caller's spectrum
// stays as it was and can be compared or refilled.
std::vector<double> Inverse11(std::vector<double> packed) {
    SpecHolder spec(11, InverseByN);
    EXPECT_EQ(RealFftInverseInPlace(packed.data(), spec.get(), nullptr), FftOk);
    return packed;
}

// Largest |got - want| over all positions, where want is zero except at the given ones.
double WorstAbsError(const std::vector<double>& got, const std::vector<std::pair<int64_t, double>>& peaks) {
    // Unlisted positions have to be close to zero, so the result covers leakage into other bins as
    // well as the height of the peaks.
    std::vector<double> want(got.size(), 0.0);
    for (auto [pos, v] : peaks) want[static_cast<size_t>(pos)] = v;
    double worst = 0.0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::fabs(got[i] - want[i]));
    return worst;
}

TEST(TransformEdgeCases, ForwardOrderEleven) {
    std::vector<double> x(kN, 0.0);
    x[0] = 1.0;
    std::vector<double> y = Forward11(x);
    // The packed order is R0, R1, I1, R2, I2 and so on up to R1024 at position 2047: real parts at
    // 0 and at the odd positions, imaginary parts at the even ones from 2. An impulse at sample 0
    // has the value 1 in each bin, with no rounding allowed here.
    for (int64_t i = 0; i < kN; ++i) EXPECT_EQ(y[i], (i == 0 || i % 2 == 1) ? 1.0 : 0.0) << "impulse, position " << i;

    y = Forward11(std::vector<double>(kN, 1.0));
    EXPECT_LE(WorstAbsError(y, {{0, 2048.0}}), 1e-12) << "constant input";
    EXPECT_EQ(y[0], 2048.0);

    // Alternating signs are the Nyquist wave, whose single peak of N lands in the last position,
    // 2047.
    for (int64_t n = 0; n < kN; ++n) x[n] = (n % 2 == 0) ? 1.0 : -1.0;
    y = Forward11(x);
    EXPECT_LE(WorstAbsError(y, {{2047, 2048.0}}), 1e-12) << "alternating input";

    for (int64_t n = 0; n < kN; ++n) x[n] = std::cos(2 * kPi * 5 * n / kN);
    y = Forward11(x);
    // Bin k has its real part at position 2k - 1, here 9. The cosine splits evenly between bin 5
    // and its mirror N - 5, so the stored peak is N / 2 = 1024.
    EXPECT_LE(WorstAbsError(y, {{9, 1024.0}}), 1e-11) << "cosine at bin 5";
    for (int64_t n = 0; n < kN; ++n) x[n] = std::sin(2 * kPi * 5 * n / kN);
    y = Forward11(x);
    // The imaginary part of bin 5 is at position 2k = 10. It is negative because the forward
    // kernel is cos - i sin.
    EXPECT_LE(WorstAbsError(y, {{10, -1024.0}}), 1e-11) << "sine at bin 5";
}

TEST(TransformEdgeCases, InverseOrderEleven) {
    std::vector<double> s(kN, 0.0);
    s[0] = 2048.0;
    std::vector<double> x = Inverse11(s);
    // 2048 scaled by 1/2048 is exactly 1, so the comparison needs no tolerance.
    for (int64_t n = 0; n < kN; ++n) ASSERT_EQ(x[n], 1.0) << "constant, sample " << n;

    s.assign(kN, 0.0);
    // The Nyquist bin has no separate mirror, so it counts once: the samples are +1/N and -1/N,
    // without the factor 2 of the bins below.
    s[kN - 1] = 1.0;
    x = Inverse11(s);
    double worst = 0.0;
    for (int64_t n = 0; n < kN; ++n) worst = std::max(worst, std::fabs(x[n] - ((n % 2 == 0) ? 1.0 : -1.0) / kN));
    EXPECT_LE(worst, 1e-17) << "Nyquist only";

    for (int64_t k : {1, 5, 512, 1023}) {
        s.assign(kN, 0.0);
        // A real part of 1 in bin k stands for that bin and its conjugate at N - k. Together they
        // give 2 cos(2 pi k n / N) / N, an amplitude of about 9.8e-4. The reference reduces k * n
        // modulo N first, which keeps the angle within one turn and its rounding small.
        s[2 * k - 1] = 1.0;
        x = Inverse11(s);
        worst = 0.0;
        for (int64_t n = 0; n < kN; ++n)
            worst = std::max(worst, std::fabs(x[n] - 2.0 * std::cos(2 * kPi * ((k * n) % kN) / kN) / kN));
        EXPECT_LE(worst, 1e-17) << "R" << k << " = 1";
        s.assign(kN, 0.0);
        // An imaginary part of 1, with the conjugate bin's -1, gives -2 sin(2 pi k n / N) / N. The
        // reference is therefore added instead of subtracted.
        s[2 * k] = 1.0;
        x = Inverse11(s);
        worst = 0.0;
        for (int64_t n = 0; n < kN; ++n)
            worst = std::max(worst, std::fabs(x[n] + 2.0 * std::sin(2 * kPi * ((k * n) % kN) / kN) / kN));
        EXPECT_LE(worst, 1e-17) << "I" << k << " = 1";
    }
}

TEST(TransformEdgeCases, PackedLayoutOfAnImpulseAtEightPoints) {
    SpecHolder spec(3, NoScaling);
    std::vector<double> x = {1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(RealFftForwardInPlace(x.data(), spec.get(), nullptr), FftOk);
    // Read as R0, R1, I1, R2, I2, R3, I3, R4: five real parts of 1 and three imaginary parts of 0.
    EXPECT_EQ(x, (std::vector<double>{1, 1, 0, 1, 0, 1, 0, 1}));
}

// ---- scaling, placement, round trips --------------------------------------------------

// Results under each flag against the InverseByN forward and the NoScaling inverse.
TEST(TransformScaling, FlagsScaleByTheirFactor) {
    for (int32_t order : {0, 1, 2, 5, 6, 7, 10, 11, 12, 13, 18}) {
        SCOPED_TRACE("order " + std::to_string(order));
        const int64_t n = int64_t{1} << order;
        const std::vector<double> x = RandomDoubles(n, 77 + order);
        SpecHolder plain(order, NoScaling);
        std::vector<double> fwd(n), inv(n);
        ASSERT_EQ(RealFftForward(x.data(), fwd.data(), plain.get(), plain.work()), FftOk);
        // The same random vector serves as samples and as a packed spectrum: N arbitrary reals are
        // valid in the packed form, as R0 and R(N/2) have no imaginary part to store.
        ASSERT_EQ(RealFftInverse(x.data(), inv.data(), plain.get(), plain.work()), FftOk);
        for (int32_t flag : kFlags) {
            SCOPED_TRACE(FlagName(flag));
            SpecHolder spec(order, flag);
            std::vector<double> f(n), g(n);
            ASSERT_EQ(RealFftForward(x.data(), f.data(), spec.get(), spec.work()), FftOk);
            ASSERT_EQ(RealFftInverse(x.data(), g.data(), spec.get(), spec.work()), FftOk);
            // The factor is read from the spec, so this test ties the output to the spec's own
            // fields, not to an independently computed 1/N or 1/sqrt(N).
            const double fs = spec.get()->scaleForward ? spec.get()->scale : 1.0;
            const double is = spec.get()->scaleInverse ? spec.get()->scale : 1.0;
            const double fErr = RelativeRms(f, Scaled(fwd, fs));
            const double iErr = RelativeRms(g, Scaled(inv, is));
            // 1/N is a power of two: applied as a pass of its own (orders 7 and up)
            // it gives exact multiples. The straight-line kernels of orders 0 to 6
            // fold the factor into their first stage, where x87 arithmetic (i386)
            // may round the scaled and the plain kernel differently.
            const double bound = (flag == BothBySqrtN || order <= 6) ? 4e-16 : 0.0;
            // A bound of 0.0 passes just when the scaled and the plain results agree without any
            // difference.
            EXPECT_LE(fErr, bound) << "forward relative rms " << fErr;
            EXPECT_LE(iErr, bound) << "inverse relative rms " << iErr;
        }
    }
}

TEST(TransformPlacement, InPlaceEqualsOutOfPlaceBitForBit) {
    for (int32_t order = 0; order <= 20; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        const int64_t n = int64_t{1} << order;
        // BothBySqrtN scales in both directions, so the scaling step is part of the comparison for
        // forward and inverse alike.
        SpecHolder spec(order, BothBySqrtN);
        const std::vector<double> x = RandomDoubles(n, 500 + order);
        std::vector<double> out(n), in = x;
        ASSERT_EQ(RealFftForward(x.data(), out.data(), spec.get(), spec.work()), FftOk);
        ASSERT_EQ(RealFftForwardInPlace(in.data(), spec.get(), spec.work()), FftOk);
        // Equality without a tolerance is possible because both calls are expected to do the same
        // arithmetic in the same order; a separate in-place path that rounds differently would
        // fail here.
        EXPECT_EQ(in, out) << "forward";
        in = x;
        ASSERT_EQ(RealFftInverse(x.data(), out.data(), spec.get(), spec.work()), FftOk);
        ASSERT_EQ(RealFftInverseInPlace(in.data(), spec.get(), spec.work()), FftOk);
        EXPECT_EQ(in, out) << "inverse";
    }
}

// Forward then inverse: the input again under InverseByN, N times it under NoScaling.
void RoundTrip(int32_t order) {
    const int64_t n = int64_t{1} << order;
    for (int32_t flag : {InverseByN, NoScaling}) {
        SCOPED_TRACE("order " + std::to_string(order) + " " + FlagName(flag));
        SpecHolder spec(order, flag);
        // The skip applies to 32-bit processes alone. Elsewhere a failed allocation falls through
        // to the assertion below and counts as a failure.
        if (spec.status() == FftErrNoMemory && Is32Bit()) {
            GTEST_SKIP() << "order " << order << " does not fit a 32-bit address space";
        }
        ASSERT_EQ(spec.status(), FftOk);
        std::vector<double> x;
        std::vector<double> y;
        // The test's own buffers can run out of space even when the spec fitted. On 64-bit the
        // exception is passed on, so that a real shortage is not mistaken for a skip.
        try {
            x = RandomDoubles(n, 900 + order);
            y.assign(static_cast<size_t>(n), 0.0);
        } catch (const std::bad_alloc&) {
            if (Is32Bit()) GTEST_SKIP() << "test buffers of order " << order << " do not fit";
            throw;
        }
        ASSERT_EQ(RealFftForward(x.data(), y.data(), spec.get(), spec.work()), FftOk);
        ASSERT_EQ(RealFftInverseInPlace(y.data(), spec.get(), spec.work()), FftOk);
        // Compared in place: a scaled copy of the input would not fit a 32-bit process at order 27.
        const double factor = flag == NoScaling ? static_cast<double>(n) : 1.0;
        // The factor is 1 or a power of two, so the division adds no rounding error for values in
        // the normal range.
        for (double& v : y) v /= factor;
        const double err = RelativeRms(y, x);
        // A round trip adds the errors of both directions.
        EXPECT_LE(err, 2.0 * FftwDistanceBound(order)) << "relative rms error " << err;
    }
}

class RoundTripEveryOrder : public ::testing::TestWithParam<int32_t> {};
TEST_P(RoundTripEveryOrder, ReturnsTheInput) { RoundTrip(GetParam()); }
// The end of Range is exclusive: these are orders 0 to 22, and the long suite below goes on from
// 23 to 27.
INSTANTIATE_TEST_SUITE_P(Orders, RoundTripEveryOrder, ::testing::Range(0, 23),
                         [](const auto& param) { return "order" + std::to_string(param.param); });

// Orders 23 to 27 need up to about 4 GiB (order 27: a 1.2 GB spec and two 1 GiB buffers).
class LongRoundTrip : public ::testing::TestWithParam<int32_t> {};
TEST_P(LongRoundTrip, ReturnsTheInput) { RoundTrip(GetParam()); }
// Kept as a suite with its own name so that a test filter can leave out the orders that need
// gigabytes.
INSTANTIATE_TEST_SUITE_P(LongOrders, LongRoundTrip, ::testing::Range(23, 28),
                         [](const auto& param) { return "order" + std::to_string(param.param); });

// ---- the spec is read-only; heap use -------------------------------------------------------

TEST(TransformResources, SpecIsNeverWritten) {
    for (int32_t order : {0, 3, 6, 7, 11, 12, 13, 18, 22}) {
        SCOPED_TRACE("order " + std::to_string(order));
        SpecHolder spec(order, BothBySqrtN);
        int64_t bytes = 0;
        // The queried size spans the header and the tables behind it in one block, so the snapshot
        // also catches writes to twiddles, not just to the fields.
        ASSERT_EQ(RealFftQuerySizes(order, BothBySqrtN, &bytes, nullptr, nullptr), FftOk);
        const auto* block = reinterpret_cast<const uint8_t*>(spec.get());
        const std::vector<uint8_t> before(block, block + bytes);
        const int64_t n = int64_t{1} << order;
        std::vector<double> x = RandomDoubles(n, 3), y(n);
        ASSERT_EQ(RealFftForward(x.data(), y.data(), spec.get(), spec.work()), FftOk);
        // Calls with and without a work buffer are mixed so that both ways of getting the area run
        // against the same snapshot. This one overwrites x with its spectrum, which the next call
        // takes as its packed input.
        ASSERT_EQ(RealFftForwardInPlace(x.data(), spec.get(), nullptr), FftOk);
        ASSERT_EQ(RealFftInverse(x.data(), y.data(), spec.get(), nullptr), FftOk);
        ASSERT_EQ(RealFftInverseInPlace(y.data(), spec.get(), spec.work()), FftOk);
        // Raw bytes are compared, so a change that leaves a double equal, such as 0.0 turning into
        // -0.0, is still noticed.
        EXPECT_EQ(std::memcmp(before.data(), block, static_cast<size_t>(bytes)), 0);
    }
}

TEST(TransformResources, NoHeapUseUpToOrderTwelveOrWithAWorkBuffer) {
    for (int32_t order = 0; order <= 22; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        const int64_t n = int64_t{1} << order;
        SpecHolder spec(order, InverseByN);
        std::vector<double> x = RandomDoubles(n, 4), y(n);
        // Up to order 12 a null work pointer must do without the heap; from 13 on the caller's
        // buffer is what makes that possible.
        void* work = order <= 12 ? nullptr : spec.work();
        // Counting starts after the spec and the vectors exist, so their allocations are not part
        // of the tally. Anything allocated between here and the checks would be.
        CountHeapCalls count;
        EXPECT_EQ(RealFftForward(x.data(), y.data(), spec.get(), work), FftOk);
        EXPECT_EQ(RealFftForwardInPlace(x.data(), spec.get(), work), FftOk);
        EXPECT_EQ(RealFftInverse(x.data(), y.data(), spec.get(), work), FftOk);
        EXPECT_EQ(RealFftInverseInPlace(y.data(), spec.get(), work), FftOk);
        EXPECT_EQ(HeapCounter::Mallocs(), 0);
        EXPECT_EQ(HeapCounter::Frees(), 0);
    }
}

TEST(TransformWorkArea, NullBufferTakesAndReleasesItsOwnArea) {
    for (int32_t order : {13, 16, 18, 21, 22}) {
        for (const NamedTransform& t : kTransforms) {
            for (bool inPlace : {false, true}) {
                SCOPED_TRACE("order " + std::to_string(order) + " " + t.name + (inPlace ? " in place" : ""));
                const int64_t n = int64_t{1} << order;
                SpecHolder spec(order, InverseByN);
                const std::vector<double> x = RandomDoubles(n, 6);
                std::vector<double> withBuffer = x, withoutBuffer = x;
                std::vector<double> dst1(n), dst2(n);
                // In place, source and destination are the same buffer, and each of the two runs
                // starts from its own copy of x.
                double* d1 = inPlace ? withBuffer.data() : dst1.data();
                double* d2 = inPlace ? withoutBuffer.data() : dst2.data();
                ASSERT_EQ(t.fn(withBuffer.data(), d1, spec.get(), spec.work()), FftOk);
                {
                    // The inner scope limits the counting to the one call made without a buffer
                    // and its checks.
                    CountHeapCalls count;
                    ASSERT_EQ(t.fn(withoutBuffer.data(), d2, spec.get(), nullptr), FftOk);
                    EXPECT_EQ(HeapCounter::Mallocs(), 1);
                    EXPECT_EQ(HeapCounter::Frees(), 1);
                    // The request is the work size plus 64 bytes and one pointer. A change to the
                    // header or the alignment of the transform's own allocation has to be matched
                    // here.
                    EXPECT_EQ(HeapCounter::LastMallocSize(),
                              spec.get()->workSize + 64 + static_cast<int64_t>(sizeof(void*)));
                }
                // Where the area comes from must not influence the result; in place, the
                // transformed copies themselves are compared.
                EXPECT_EQ(inPlace ? withBuffer : dst1, inPlace ? withoutBuffer : dst2);
            }
        }
    }
}

TEST(TransformWorkArea, AnyAlignmentOfTheCallersBuffer) {
    const int32_t order = 14;
    const int64_t n = int64_t{1} << order;
    SpecHolder spec(order, InverseByN);
    int32_t bytes = 0;
    ASSERT_EQ(RealFftGetBufSize(spec.get(), &bytes), FftOk);
    const std::vector<double> x = RandomDoubles(n, 8);
    std::vector<double> want(n);
    ASSERT_EQ(RealFftForward(x.data(), want.data(), spec.get(), nullptr), FftOk);
    // The 64 spare bytes cover the largest offset tried: at 63 there are still `bytes` + 1 bytes
    // behind the pointer. The transform has to manage with the size RealFftGetBufSize reports,
    // wherever the buffer starts.
    std::vector<uint8_t> raw(static_cast<size_t>(bytes) + 64);
    for (size_t offset : {0, 1, 8, 17, 63}) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        std::vector<double> y(n);
        CountHeapCalls count;
        ASSERT_EQ(RealFftForward(x.data(), y.data(), spec.get(), raw.data() + offset), FftOk);
        EXPECT_EQ(HeapCounter::Mallocs(), 0);
        // Identical output is required, so aligning the caller's pointer may move the work area
        // but must not alter the arithmetic.
        EXPECT_EQ(y, want);
    }
}

TEST(TransformWorkArea, AllocationFailureTouchesNothing) {
    for (int32_t order : {13, 18}) {
        for (const NamedTransform& t : kTransforms) {
            for (bool inPlace : {false, true}) {
                SCOPED_TRACE("order " + std::to_string(order) + " " + t.name + (inPlace ? " in place" : ""));
                const int64_t n = int64_t{1} << order;
                SpecHolder spec(order, InverseByN);
                const std::vector<double> x = RandomDoubles(n, 9);
                std::vector<double> src = x, dst(n, 4.0);
                // Declared outside the inner scope so that it is examined once the failing heap is
                // no longer in force; building a vector to compare with would itself need memory.
                FftStatus st;
                {
                    CountHeapCalls failing(0);
                    st = t.fn(src.data(), inPlace ? src.data() : dst.data(), spec.get(), nullptr);
                    // Nothing was obtained, so there is nothing to release.
                    EXPECT_EQ(HeapCounter::Frees(), 0);
                }
                EXPECT_EQ(st, FftErrNoMemory);
                // In place, src is also the output. It can stay intact only if the allocation is
                // tried before the first write.
                EXPECT_EQ(src, x);
                EXPECT_EQ(dst, std::vector<double>(n, 4.0));
            }
        }
    }
}

TEST(TransformWorkArea, NoWorkBufferNeededBelowThirteen) {
    for (int32_t order : {0, 6, 11, 12}) {
        SpecHolder spec(order, InverseByN);
        // A work size of 0 is the promise; the two calls under a failing heap below show that it
        // holds.
        EXPECT_EQ(spec.get()->workSize, 0);
        const int64_t n = int64_t{1} << order;
        std::vector<double> x = RandomDoubles(n, 10);
        CountHeapCalls failing(0);  // any heap request would fail
        EXPECT_EQ(RealFftForwardInPlace(x.data(), spec.get(), nullptr), FftOk);
        EXPECT_EQ(RealFftInverseInPlace(x.data(), spec.get(), nullptr), FftOk);
    }
}

// One spec serves several threads at once, each with its own output and work buffer.
TEST(TransformConcurrency, OneSpecManyThreads) {
    // Order 11 needs no work area and order 13 does, so sharing is tested with and without
    // per-thread scratch memory.
    for (int32_t order : {11, 13}) {
        SCOPED_TRACE("order " + std::to_string(order));
        const int64_t n = int64_t{1} << order;
        SpecHolder spec(order, InverseByN);
        int32_t bytes = 0;
        ASSERT_EQ(RealFftGetBufSize(spec.get(), &bytes), FftOk);
        const std::vector<double> x = RandomDoubles(n, 21);
        std::vector<double> want(n);
        ASSERT_EQ(RealFftForward(x.data(), want.data(), spec.get(), spec.work()), FftOk);
        constexpr int kThreads = 4;
        std::vector<std::vector<double>> outs(kThreads, std::vector<double>(n));
        // One byte more than asked for keeps the vector non-empty when `bytes` is 0, so data() is
        // a real address in that case too.
        std::vector<std::vector<uint8_t>> works(kThreads, std::vector<uint8_t>(static_cast<size_t>(bytes) + 1));
        // One counter for each thread: no element is written by two threads, so no lock or atomic
        // is needed.
        std::vector<int> failures(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The index is captured by value because the loop changes t while threads are
            // starting. The rest is captured by reference, which holds because the outer vectors
            // are not resized and the threads are joined before these locals go out of scope.
            threads.emplace_back([&, t] {
                for (int rep = 0; rep < 50; ++rep) {
                    std::vector<double>& y = outs[static_cast<size_t>(t)];
                    if (RealFftForward(x.data(), y.data(), spec.get(), works[static_cast<size_t>(t)].data()) != FftOk ||
                        y != want)
                        ++failures[static_cast<size_t>(t)];
                    // The inverse works on a private copy, so y stays available for the next
                    // repetition. It runs to mix both directions on the shared spec, and just its
                    // status is checked.
                    std::vector<double> back = y;
                    if (RealFftInverseInPlace(back.data(), spec.get(), works[static_cast<size_t>(t)].data()) != FftOk)
                        ++failures[static_cast<size_t>(t)];
                }
            });
        }
        // The joins order the threads' writes before the reads below; the counters must not be
        // read earlier.
        for (std::thread& th : threads) th.join();
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[static_cast<size_t>(t)], 0) << "thread " << t;
    }
}

// ---- the error bound is tight ----------------------------------------------------------

// A copy of a spec's block whose table pointers are moved into the copy, so
// one table entry can be changed without touching the original.
class SpecCopy {
public:
    explicit SpecCopy(const RealFftSpec* spec) {
        int64_t bytes = 0;
        // The size is requested under InverseByN whatever flag the source was built with, so this
        // relies on the block size not depending on the flag.
        RealFftQuerySizes(spec->order, InverseByN, &bytes, nullptr, nullptr);
        block_ = static_cast<uint8_t*>(FftAlignedAlloc(bytes));
        std::memcpy(block_, spec, static_cast<size_t>(bytes));
        copy_ = reinterpret_cast<RealFftSpec*>(block_);
        const auto* from = reinterpret_cast<const uint8_t*>(spec);
        // A table keeps its offset: one that starts 4096 bytes into the source block ends up at
        // block_ + 4096. Null pointers stay null, which marks tables this order does not have. A
        // pointer field added to the spec needs its own move here, or the copy would go on using
        // the original's table.
        auto move = [&](auto& p) {
            if (p != nullptr)
                p = reinterpret_cast<std::remove_reference_t<decltype(p)>>(
                    block_ + (reinterpret_cast<const uint8_t*>(p) - from));
        };
        move(copy_->bitReversal);
        move(copy_->radix4Twiddles);
        move(copy_->radix2Combine);
        move(copy_->forwardSplit);
        move(copy_->inverseMerge);
        for (auto& p : copy_->levelRadix4) move(p);
        for (auto& p : copy_->levelTwiddles) move(p);
        // The block is released by this class's destructor, so the copied header must not claim it
        // as well.
        copy_->ownsMemory = 0;
    }
    ~SpecCopy() { FftAlignedFree(block_); }
    // A second object holding the same block_ would free it twice.
    SpecCopy(const SpecCopy&) = delete;
    SpecCopy& operator=(const SpecCopy&) = delete;
    RealFftSpec* get() { return copy_; }
    // Takes a table pointer of the copy, that is, one read through get(). A pointer from the
    // original spec would be accepted too, and writing through it would change the spec that
    // serves as the intact one.
    double* Mutable(const double* p) { return const_cast<double*>(p); }

private:
    uint8_t* block_ = nullptr;
    RealFftSpec* copy_ = nullptr;
};

TEST(SpecPerturbation, OneWrongTwiddleBreaksTheBound) {
    struct Case {
        const char* what;
        int32_t order;
        double relative;  // the change made to one member of one entry
    };
    // A relative change of 0.0 is the sign to overwrite the entry with its neighbour instead of
    // scaling it.
    const Case cases[] = {{"radix-4 entry 100, W^k real part", 11, 1e-13},
                          {"radix-4 entry 100 from its neighbour", 11, 0.0},
                          {"level twiddle entry 777", 13, 1e-12},
                          {"radix-2 combine entry 300", 12, 1e-13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t n = int64_t{1} << c.order;
        SpecHolder holder(c.order, NoScaling);
        SpecCopy copy(holder.get());
        double* entry = nullptr;
        // Radix-4 entries take six doubles and the other tables two per pair. The order alone
        // picks the table, so a new case at one of these orders goes to the same entry.
        if (c.order == 11) entry = copy.Mutable(copy.get()->radix4Twiddles) + 6 * 100;
        if (c.order == 12) entry = copy.Mutable(copy.get()->radix2Combine) + 2 * 300;
        if (c.order == 13) entry = copy.Mutable(copy.get()->levelTwiddles[0]) + 2 * 777;
        if (c.relative == 0.0) {
            // Six doubles on is the first pair of entry 101, so W^100 becomes W^101: an angle that
            // is off by one 1024th of a turn, as an indexing slip would give.
            entry[0] = entry[6];
            entry[1] = entry[7];
        } else {
            entry[0] *= 1.0 + c.relative;
        }
        const std::vector<double> x = RandomDoubles(n, 12);
        std::vector<double> good(n), bad(n);
        ASSERT_EQ(RealFftForward(x.data(), good.data(), holder.get(), holder.work()), FftOk);
        // The two runs follow one another, so they can share the holder's work buffer.
        ASSERT_EQ(RealFftForward(x.data(), bad.data(), copy.get(), holder.work()), FftOk);
        const std::vector<double> ref = FftwForwardPacked(x);
        const double goodErr = RelativeRms(good, ref);
        const double badErr = RelativeRms(bad, ref);
        EXPECT_LE(goodErr, FftwDistanceBound(c.order)) << "intact spec: " << goodErr;
        // This half gives the bound its meaning: if an error of one part in 1e13 in a single
        // factor passed, the accuracy tests that use the same bound would not notice a bad table
        // entry.
        EXPECT_GT(badErr, FftwDistanceBound(c.order)) << "perturbed spec still within the bound: " << badErr;
        std::printf("%s: intact %.3g, perturbed %.3g, bound %.3g\n", c.what, goodErr, badErr,
                    FftwDistanceBound(c.order));
    }
}

// ---- the definition itself at the module's order --------------------------------------------

TEST(TransformDefinition, OrderElevenAgainstDirectLongDoubleSums) {
    const std::vector<double> x = RandomDoubles(kN, 13);
    SpecHolder spec(11, NoScaling);
    std::vector<double> y(kN);
    ASSERT_EQ(RealFftForward(x.data(), y.data(), spec.get(), nullptr), FftOk);
    // The reference sums the definition directly, so it shares neither tables nor stages with the
    // transform, and an error common to fast algorithms cannot cancel out.
    const double fErr = RelativeRmsLong(y, LongDoubleDftForwardPacked(x));
    EXPECT_LE(fErr, 3e-16) << "forward relative rms " << fErr;
    // x is now read as a packed spectrum. With NoScaling the result is the bare sum, without a
    // factor 1/N.
    ASSERT_EQ(RealFftInverse(x.data(), y.data(), spec.get(), nullptr), FftOk);
    const double iErr = RelativeRmsLong(y, LongDoubleDftInversePacked(x));
    EXPECT_LE(iErr, 3e-16) << "inverse relative rms " << iErr;
}

}  // namespace
}  // namespace kestrivox::fft::test
