// RealFftProductInverseUpperHalves, the kept halves of many block
// convolutions at once: within rounding of one filter at a time
// (RealFftProductInverseUpperHalf) at every order, scaling and count, lanes
// that never mix, the same bits for a microphone whatever the count, the
// checks, and no heap calls; the eight-lane kernel against the four-lane one;
// and RealFftInverseMany, whole inverse transforms
// four at a time, against RealFftInverse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fft/batched_inverse.h"
#include "fft/real_fft.h"
#include "fft/simd_dispatch.h"
#include "tests/fft/fft_test_util.h"

namespace kestrivox::fft::test {
namespace {

// `count` filters of unit-modulus bins (as steering filters are) and noise
// spectra alternating, and guarded output halves.
struct Batch {
    // `half` is computed from `n`, which works because `n` is declared first. The pointer lists
    // refer to this object's own buffers, so a copied Batch would still point into the original.
    Batch(int32_t order, int32_t count) : n(int64_t{1} << order), half(n / 2) {
        for (int32_t i = 0; i < count; ++i) {
            // The seed depends on the index alone, so filter i is the same in a batch of any
            // count. SameBitsWhateverTheCount relies on this.
            std::vector<double> f = RandomDoubles(n, 1000 + static_cast<uint64_t>(i));
            // Even filters become pure delays, odd ones stay noise. The last value, f[n - 1],
            // belongs to no pair and stays random in both kinds.
            if (i % 2 == 0) {
                f[0] = 1.0;
                // Bin k keeps its real part at 2k - 1 and its imaginary part at 2k. With n = 8 the
                // loop writes places 1 to 6; with n = 2 it writes none.
                for (int64_t k = 1; 2 * k < n; ++k) {
                    // A phase that grows linearly with k is a delay of 0.0137 * (i + 1) * n / (2
                    // pi) samples: about 4.47 for filter 0 at n = 2048.
                    const double phase = 0.0137 * static_cast<double>(k * (i + 1));
                    f[static_cast<size_t>(2 * k - 1)] = std::cos(phase);
                    f[static_cast<size_t>(2 * k)] = -std::sin(phase);
                }
            }
            filters.push_back(f);
            // Two values more than the result needs, one guard on each side.
            uppers.emplace_back(static_cast<size_t>(half + 2), kGuard);
        }
        spectrum = RandomDoubles(n, 7);
        scratch.assign(static_cast<size_t>(REAL_FFT_BATCH_SCRATCH_DOUBLES(order)), 0.0);
        // Pointers are collected once both lists are complete. The + 1 steps over the front guard,
        // so the transform is given just the `half` values between the guards.
        for (auto& f : filters) filterPtrs.push_back(f.data());
        for (auto& u : uppers) upperPtrs.push_back(u.data() + 1);
    }
    // Returns a copy without the guards. Callers that take data() from it must use the pointer
    // within the same expression.
    std::vector<double> Upper(int32_t i) const {
        return {uppers[static_cast<size_t>(i)].begin() + 1, uppers[static_cast<size_t>(i)].end() - 1};
    }
    // Notices a write directly before or directly after the result; anything further out is beyond
    // its reach.
    bool GuardsIntact(int32_t i) const {
        return uppers[static_cast<size_t>(i)].front() == kGuard && uppers[static_cast<size_t>(i)].back() == kGuard;
    }
    // `scratch` belongs to the batch and was sized for its order, so the spec passed in must have
    // that same order.
    FftStatus Run(const RealFftSpec* spec, void* work) {
        return RealFftProductInverseUpperHalves(filterPtrs.data(), spectrum.data(), upperPtrs.data(),
                                                static_cast<int32_t>(filters.size()), spec, work, scratch.data());
    }

    // Exactly representable in binary, so an untouched guard compares equal with ==.
    static constexpr double kGuard = -3.5;
    int64_t n, half;
    std::vector<std::vector<double>> filters, uppers;
    std::vector<double> spectrum, scratch;
    std::vector<const double*> filterPtrs;
    std::vector<double*> upperPtrs;
};

// One filter at a time, the path the batch must agree with.
std::vector<double> OneAtATime(const std::vector<double>& filter, const std::vector<double>& spectrum,
                               SpecHolder& spec) {
    // The product goes to a scratch buffer of full length, and the result is the upper half alone,
    // n / 2 values.
    std::vector<double> scratch(filter.size()), upper(filter.size() / 2);
    EXPECT_EQ(RealFftProductInverseUpperHalf(filter.data(), spectrum.data(), scratch.data(), upper.data(), spec.get(),
                                             spec.work()),
              FftOk);
    return upper;
}

// Largest difference relative to the largest output, in units of 2^-52.
double MaxDifferenceUlpsOfPeak(const std::vector<double>& got, const std::vector<double>& want) {
    // With a peak of 4 and a largest difference of 2^-50 the answer is 2^-50 / 4 / 2^-52 = 1. If
    // the wanted output is all zero there is no peak to divide by, and the plain difference is
    // returned.
    double peak = 0.0, worst = 0.0;
    for (size_t i = 0; i < want.size(); ++i) {
        peak = std::fmax(peak, std::fabs(want[i]));
        worst = std::fmax(worst, std::fabs(got[i] - want[i]));
    }
    return peak > 0.0 ? worst / peak / 0x1p-52 : worst;
}

TEST(RealFftProductInverseUpperHalves, WithinRoundingOfOneFilterAtATime) {
    // Starts at 1 because order 0, a single point, has no upper half and is refused with
    // FftErrSize.
    for (int32_t order = 1; order <= 13; ++order) {
        for (int32_t flag : kFlags) {
            SpecHolder spec(order, flag);
            ASSERT_EQ(spec.status(), FftOk);
            // In groups of four these are a lone filter, a group one short, a full group, a full
            // group with one left over, and two full groups.
            for (int32_t count : {1, 3, 4, 5, 8}) {
                Batch batch(order, count);
                ASSERT_EQ(batch.Run(spec.get(), spec.work()), FftOk);
                for (int32_t i = 0; i < count; ++i) {
                    // Uses the same spec and work area as the batch, so the two results differ by
                    // the procedure and not by the tables or the scaling.
                    const std::vector<double> want =
                        OneAtATime(batch.filters[static_cast<size_t>(i)], batch.spectrum, spec);
                    const std::vector<double> got = batch.Upper(i);
                    const double err = RelativeRms(got, want);
                    EXPECT_LT(err, FftwDistanceBound(order))
                        << "order " << order << ", " << FlagName(flag) << ", count " << count << ", filter " << i
                        << ": relative rms " << err << ", max " << MaxDifferenceUlpsOfPeak(got, want)
                        << " ulps of the peak";
                    EXPECT_TRUE(batch.GuardsIntact(i)) << "order " << order << ", filter " << i << " wrote outside";
                }
            }
        }
    }
}

// The effect's counts, including those that leave a partly filled group.
TEST(RealFftProductInverseUpperHalves, ModuleOrderAtTheEffectsMicrophoneCounts) {
    SpecHolder spec(11, InverseByN);
    // 499 is 124 groups of four and 3 left over, and 500 is 125 full groups; in groups of eight
    // both leave a remainder, 3 and 4.
    for (int32_t count : {1, 3, 5, 499, 500}) {
        Batch batch(11, count);
        // Copies taken before the run, to show afterwards that the transform left its inputs as
        // they were.
        const std::vector<std::vector<double>> filtersBefore = batch.filters;
        const std::vector<double> spectrumBefore = batch.spectrum;
        ASSERT_EQ(batch.Run(spec.get(), spec.work()), FftOk);
        double worstRms = 0.0, worstUlps = 0.0;
        for (int32_t i = 0; i < count; ++i) {
            const std::vector<double> want = OneAtATime(batch.filters[static_cast<size_t>(i)], batch.spectrum, spec);
            worstRms = std::fmax(worstRms, RelativeRms(batch.Upper(i), want));
            worstUlps = std::fmax(worstUlps, MaxDifferenceUlpsOfPeak(batch.Upper(i), want));
            ASSERT_TRUE(batch.GuardsIntact(i)) << "count " << count << ", filter " << i;
        }
        EXPECT_LT(worstRms, FftwDistanceBound(11)) << "count " << count << ", max " << worstUlps << " ulps";
        // The rms averages over 1024 samples and could hide one bad value, so the largest single
        // difference is bounded too: 16 units are about 3.6e-15 of the peak.
        EXPECT_LT(worstUlps, 16.0) << "count " << count;
        EXPECT_TRUE(batch.filters == filtersBefore && batch.spectrum == spectrumBefore)
            << "count " << count << ": an input was written";
    }
}

// A microphone's output does not depend on how many run beside it: the same
// bits at every count that includes it.
TEST(RealFftProductInverseUpperHalves, SameBitsWhateverTheCount) {
    for (int32_t order : {7, 9, 10, 11}) {
        SpecHolder spec(order, InverseByN);
        // 13 is three groups of four and one left over, so filters 0 to 11 sit in full groups
        // here, while the smaller counts put some of them in partly filled ones. Filter 8, for
        // example, is the left-over one at count 9.
        Batch all(order, 13);
        ASSERT_EQ(all.Run(spec.get(), spec.work()), FftOk);
        for (int32_t count : {1, 2, 3, 6, 9, 12}) {
            Batch some(order, count);
            ASSERT_EQ(some.Run(spec.get(), spec.work()), FftOk);
            for (int32_t i = 0; i < count; ++i) {
                // Compares bytes, which is stricter than ==: 0.0 and -0.0 would count as
                // different.
                EXPECT_EQ(std::memcmp(some.Upper(i).data(), all.Upper(i).data(), sizeof(double) * all.half), 0)
                    << "order " << order << ", filter " << i << " of " << count;
            }
        }
    }
}

// A filter holding a NaN or an infinity spoils its own output only.
TEST(RealFftProductInverseUpperHalves, LanesNeverMix) {
    for (int32_t order : {7, 9, 11}) {
        SpecHolder spec(order, InverseByN);
        // Five positions reach each lane of a group of four and also the filter left over after
        // it.
        for (int32_t spoiled = 0; spoiled < 5; ++spoiled) {
            Batch batch(order, 5);
            // Written after the batch was built, yet seen by the transform, since filterPtrs
            // points into this same buffer. Place 5 is the real part of bin 3, which exists at all
            // three orders.
            batch.filters[static_cast<size_t>(spoiled)][5] = spoiled % 2 == 0 ? NAN : INFINITY;
            ASSERT_EQ(batch.Run(spec.get(), spec.work()), FftOk);
            for (int32_t i = 0; i < 5; ++i) {
                // One value that isn't finite is enough to mark an output as spoiled; a clean
                // output needs all of its values finite.
                bool finite = true;
                for (double v : batch.Upper(i)) finite = finite && std::isfinite(v);
                EXPECT_EQ(finite, i != spoiled)
                    << "order " << order << ", spoiled filter " << spoiled << ", output " << i;
            }
        }
    }
}

#if defined(__x86_64__)
// The eight-lane kernel (AVX-512) runs the four-lane one's operations lane by
// lane: the same bits for every lane, in both forms, at every order it takes.
TEST(BatchedInverseWidths, EightLanesGiveTheFourLanesBits) {
    if (!UseAvx512()) GTEST_SKIP() << "no AVX-512 here (or KESTRIVOX_FFT_NO_AVX512 is set)";
    for (int32_t order : {7, 9, 11}) {
        for (int32_t flag : kFlags) {
            SpecHolder spec(order, flag);
            // The kernels are called directly here, below the public functions, so the test has to
            // choose the factor itself: the spec's scale when the inverse is scaled, otherwise 1.
            const double scale = spec.get()->scaleInverse == 1 ? spec.get()->scale : 1.0;
            Batch batch(order, 8);
            batch.filters[3][7] = NAN;  // a spoiled lane stays in its lane at both widths
            const size_t n = static_cast<size_t>(batch.n);
            // The 8 extra doubles leave room to move the start forward to an aligned address.
            std::vector<double> work(static_cast<size_t>(BatchedWorkDoubles(order)) + 8);
            // Moves to the next 64-byte boundary. Address 4112 is double number 514, 2 past a
            // boundary, so the area starts 6 doubles later, at 4160. The outer % 8 turns a step of
            // 8 into 0 when the address is already aligned.
            double* area = work.data() + (8 - reinterpret_cast<std::uintptr_t>(work.data()) / 8 % 8) % 8;
            std::vector<std::vector<double>> four(8, std::vector<double>(n)), eight(8, std::vector<double>(n));
            const double* a[8];
            double *fourOut[8], *eightOut[8];
            for (int32_t j = 0; j < 8; ++j) {
                a[j] = batch.filterPtrs[static_cast<size_t>(j)];
                fourOut[j] = four[static_cast<size_t>(j)].data();
                eightOut[j] = eight[static_cast<size_t>(j)].data();
            }
            // The upper halves run first and the whole transforms then overwrite the same buffers
            // from the start, so neither form depends on what the other left.
            for (bool whole : {false, true}) {
                if (whole) {
                    // Two calls of four lanes cover the eight lanes that the wide kernel takes at
                    // once; the second call starts at lane 4 and reuses the work area.
                    avx2::InverseWhole4(a, fourOut, spec.get(), scale, area);
                    avx2::InverseWhole4(a + 4, fourOut + 4, spec.get(), scale, area);
                    avx512::InverseWhole8(a, eightOut, spec.get(), scale, area);
                } else {
                    avx2::ProductInverseUpperHalves4(a, batch.spectrum.data(), fourOut, spec.get(), scale, area);
                    avx2::ProductInverseUpperHalves4(a + 4, batch.spectrum.data(), fourOut + 4, spec.get(), scale,
                                                     area);
                    avx512::ProductInverseUpperHalves8(a, batch.spectrum.data(), eightOut, spec.get(), scale, area);
                }
                // The buffers hold n values for both forms, but the product form yields only n /
                // 2, so the comparison stops there.
                const size_t written = whole ? n : n / 2;
                for (int32_t j = 0; j < 8; ++j) {
                    // Bytes are compared because lane 3 holds NaNs: == is false even for two
                    // identical NaNs, while memcmp accepts them and also checks that their bits
                    // agree.
                    EXPECT_EQ(std::memcmp(four[static_cast<size_t>(j)].data(), eight[static_cast<size_t>(j)].data(),
                                          sizeof(double) * written),
                              0)
                        << "order " << order << ", " << FlagName(flag) << (whole ? ", whole" : ", upper halves")
                        << ", lane " << j;
                }
            }
        }
    }
}
#endif

TEST(RealFftProductInverseUpperHalves, ChecksAndStatusesWriteNothing) {
    SpecHolder spec(11, InverseByN);
    SpecHolder order0(0, InverseByN);
    Batch batch(11, 3);
    // A copy, so that clearing the tag leaves the real spec usable for the other calls.
    RealFftSpec dead = *spec.get();
    dead.tag = 0;
    // The null sits behind a valid entry in both lists. Since output 0 must still be untouched at
    // the end, the lists have to be checked completely before the first result is written.
    const double* nullFilters[3] = {batch.filterPtrs[0], nullptr, batch.filterPtrs[2]};
    double* nullUppers[3] = {batch.upperPtrs[0], batch.upperPtrs[1], nullptr};
    double* scratch = batch.scratch.data();
    const double* b = batch.spectrum.data();
    const double* const* f = batch.filterPtrs.data();
    double* const* u = batch.upperPtrs.data();

    // The work pointer is null in all these calls and isn't the cause of the refusals: the call
    // with count 0 passes null as well and returns FftOk.
    EXPECT_EQ(RealFftProductInverseUpperHalves(f, b, u, 3, nullptr, nullptr, scratch), FftErrNullPtr);
    EXPECT_EQ(RealFftProductInverseUpperHalves(f, b, u, 3, &dead, nullptr, scratch), FftErrSpec);
    EXPECT_EQ(RealFftProductInverseUpperHalves(nullptr, b, u, 3, spec.get(), nullptr, scratch), FftErrNullPtr);
    EXPECT_EQ(RealFftProductInverseUpperHalves(f, nullptr, u, 3, spec.get(), nullptr, scratch), FftErrNullPtr);
    EXPECT_EQ(RealFftProductInverseUpperHalves(f, b, nullptr, 3, spec.get(), nullptr, scratch), FftErrNullPtr);
    EXPECT_EQ(RealFftProductInverseUpperHalves(f, b, u, 3, spec.get(), nullptr, nullptr), FftErrNullPtr);
    EXPECT_EQ(RealFftProductInverseUpperHalves(nullFilters, b, u, 3, spec.get(), nullptr, scratch), FftErrNullPtr);
    EXPECT_EQ(RealFftProductInverseUpperHalves(f, b, nullUppers, 3, spec.get(), nullptr, scratch), FftErrNullPtr);
    // A negative count is a size error, while zero further down is a valid request that does
    // nothing.
    EXPECT_EQ(RealFftProductInverseUpperHalves(f, b, u, -1, spec.get(), nullptr, scratch), FftErrSize);
    EXPECT_EQ(RealFftProductInverseUpperHalves(f, b, u, 3, order0.get(), nullptr, scratch), FftErrSize);
    EXPECT_EQ(RealFftProductInverseUpperHalves(f, b, u, 0, spec.get(), nullptr, scratch), FftOk);
    // Looks at the whole buffers, guards included, after all the calls, so a write by any one of
    // them shows up here.
    for (int32_t i = 0; i < 3; ++i) {
        for (double v : batch.uppers[static_cast<size_t>(i)]) ASSERT_EQ(v, Batch::kGuard) << "output " << i;
    }
}

TEST(RealFftProductInverseUpperHalves, NoHeapCallsAtTheModulesOrder) {
    // Everything that allocates is built before the counter, so that only the transform lies
    // between its start and the two readings.
    SpecHolder spec(11, InverseByN);
    Batch batch(11, 7);
    CountHeapCalls count;
    // Without a work area from the caller the transform still may not turn to the heap. Seven
    // filters take it through a full group of four and a remainder of three.
    ASSERT_EQ(batch.Run(spec.get(), nullptr), FftOk);
    EXPECT_EQ(HeapCounter::Mallocs(), 0);
    EXPECT_EQ(HeapCounter::Frees(), 0);
}

// RealFftInverseMany against RealFftInverse, one transform at a time, out of
// place and in place, with guards around every result.
TEST(RealFftInverseMany, WithinRoundingOfOneAtATime) {
    // Order 0 is included here, unlike for the upper halves, because a whole transform of one
    // point is valid.
    for (int32_t order = 0; order <= 13; ++order) {
        const int64_t n = int64_t{1} << order;
        for (int32_t flag : kFlags) {
            SpecHolder spec(order, flag);
            for (int32_t count : {1, 3, 4, 5, 9}) {
                for (bool inPlace : {false, true}) {
                    // `src` keeps the original inputs. In place the transform overwrites its
                    // input, and the reference still has to be computed from the values before
                    // that.
                    std::vector<std::vector<double>> src, dst;
                    std::vector<const double*> in;
                    std::vector<double*> out;
                    for (int32_t i = 0; i < count; ++i) {
                        src.push_back(RandomDoubles(n, 500 + static_cast<uint64_t>(i)));
                        std::vector<double> guarded(static_cast<size_t>(n + 2), Batch::kGuard);
                        // In place, the input is laid between the guards, exactly where the result
                        // will go.
                        if (inPlace) std::copy(src.back().begin(), src.back().end(), guarded.begin() + 1);
                        dst.push_back(guarded);
                    }
                    for (int32_t i = 0; i < count; ++i) {
                        double* inside = dst[static_cast<size_t>(i)].data() + 1;
                        // In place means the very same pointer for input and output, not a partial
                        // overlap.
                        in.push_back(inPlace ? inside : src[static_cast<size_t>(i)].data());
                        out.push_back(dst[static_cast<size_t>(i)].data() + 1);
                    }
                    std::vector<double> scratch(static_cast<size_t>(REAL_FFT_BATCH_SCRATCH_DOUBLES(order)));
                    ASSERT_EQ(RealFftInverseMany(in.data(), out.data(), count, spec.get(), spec.work(), scratch.data()),
                              FftOk);
                    for (int32_t i = 0; i < count; ++i) {
                        std::vector<double> want(static_cast<size_t>(n));
                        ASSERT_EQ(
                            RealFftInverse(src[static_cast<size_t>(i)].data(), want.data(), spec.get(), spec.work()),
                            FftOk);
                        // A reference to the guarded buffer: the guards are cut off for the
                        // comparison and then checked on their own.
                        const auto& d = dst[static_cast<size_t>(i)];
                        const std::vector<double> got(d.begin() + 1, d.end() - 1);
                        const double err = RelativeRms(got, want);
                        EXPECT_LT(err, FftwDistanceBound(order))
                            << "order " << order << ", " << FlagName(flag) << ", count " << count
                            << (inPlace ? ", in place" : "") << ", transform " << i << ": relative rms " << err;
                        EXPECT_TRUE(d.front() == Batch::kGuard && d.back() == Batch::kGuard)
                            << "order " << order << ", transform " << i << " wrote outside";
                    }
                }
            }
        }
    }
}

TEST(RealFftInverseMany, LanesNeverMixAndChecksWriteNothing) {
    SpecHolder spec(11, InverseByN);
    // Three copies of one random spectrum, so the outputs can differ only through the NaN put into
    // the middle one.
    std::vector<std::vector<double>> x(3, RandomDoubles(2048, 9));
    x[1][77] = NAN;
    // Filled completely with the guard value, so a write at any place in an output is noticed.
    std::vector<std::vector<double>> y(3, std::vector<double>(2048, Batch::kGuard));
    const double* in[3] = {x[0].data(), x[1].data(), x[2].data()};
    double* out[3] = {y[0].data(), y[1].data(), y[2].data()};
    // The null is in the middle: output 0 has a valid pointer and must still stay untouched when
    // the list is refused.
    double* nullOut[3] = {y[0].data(), nullptr, y[2].data()};
    std::vector<double> scratch(static_cast<size_t>(REAL_FFT_BATCH_SCRATCH_DOUBLES(11)));
    RealFftSpec dead = *spec.get();
    dead.tag = 0;

    EXPECT_EQ(RealFftInverseMany(in, out, 3, nullptr, nullptr, scratch.data()), FftErrNullPtr);
    EXPECT_EQ(RealFftInverseMany(in, out, 3, &dead, nullptr, scratch.data()), FftErrSpec);
    EXPECT_EQ(RealFftInverseMany(nullptr, out, 3, spec.get(), nullptr, scratch.data()), FftErrNullPtr);
    EXPECT_EQ(RealFftInverseMany(in, nullptr, 3, spec.get(), nullptr, scratch.data()), FftErrNullPtr);
    EXPECT_EQ(RealFftInverseMany(in, out, 3, spec.get(), nullptr, nullptr), FftErrNullPtr);
    EXPECT_EQ(RealFftInverseMany(in, nullOut, 3, spec.get(), nullptr, scratch.data()), FftErrNullPtr);
    EXPECT_EQ(RealFftInverseMany(in, out, -2, spec.get(), nullptr, scratch.data()), FftErrSize);
    // Has to come before the valid call below, which overwrites all three outputs.
    for (const auto& v : y) {
        for (double value : v) ASSERT_EQ(value, Batch::kGuard);
    }

    // The same arguments with nothing spoiled are accepted, null work area included, so each
    // refusal above came from the one argument that was changed.
    ASSERT_EQ(RealFftInverseMany(in, out, 3, spec.get(), nullptr, scratch.data()), FftOk);
    // Outputs 0 and 2 ran beside the NaN and must be finite throughout; output 1 must not be.
    for (int32_t i = 0; i < 3; ++i) {
        bool finite = true;
        for (double v : y[static_cast<size_t>(i)]) finite = finite && std::isfinite(v);
        EXPECT_EQ(finite, i != 1) << "output " << i;
    }
}

}  // namespace
}  // namespace kestrivox::fft::test
