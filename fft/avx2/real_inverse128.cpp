// The inverse real transform of order 7 (N = 128) on the vector path, with the
// spectrum split by decimation in time. With w = e^(2 pi i / N),
//   x[n] = e[n] + 2 Re(w^n U[n]),
// where e is the N/2-point inverse of the even bins X[2m] and U the N/4-point
// complex inverse of the bins X[4m + 1] (past N/2 read as conj X[N - k]). The
// bins X[4m + 3] are the conjugates of those, reversed: their term is the
// conjugate of U's, so they need no transform of their own. The quarters of x
// follow from one twiddled U[j]: x[j], x[j + N/2] = e[j] +- 2 Re(w^j U[j]) and
// x[j + N/4], x[j + 3N/4] = e[j + N/4] -+ 2 Im(w^j U[j]). e is split the same
// way once more, into the 32-point real kernel of X[4m] and the 16-point
// complex kernel of X[8m + 2].
//
// The merge of the other orders (a radix-2 split in frequency) twiddles half
// of its values before the complex transform; this split twiddles only the
// transforms' outputs, each into its two outputs by two multiply-adds of its
// own. Measured against the merge and radix-4 stages it replaces: 15 % less
// error (relative rms 1.44e-16 against 1.69e-16 in the benchmark's accuracy
// report) and 7-11 % less time, in and out of place.
#include "fft/avx2/real_inverse128.h"

#if defined(__x86_64__)

#include "fft/avx2/complex_pairs.h"
#include "fft/avx2/inverse_split_steps.h"

// As in small/kernels.cpp: the kernels' vectors never cross a call.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "fft/small/kernel_bodies.h"

namespace kestrivox::fft::avx2 {
namespace {

constexpr int32_t kN = 128;

// The inputs of the three kernels, every value of src read before anything is
// written: the edge-first spectrum of X[4m] (the 32-point real kernel's), and
// the complex values X[8m + 2] and X[4m + 1], doubled (the factor 2 of the
// twiddled terms). X[k] is bin kBins k of the packed spectrum at src (kBins 2:
// the even bins of order 8), at src[2 kBins k - 1], src[2 kBins k]; X[0] at
// src[0], X[N/2] at src[kBins N - 1]. Each is times f, the transform's scaling
// (1 for none), exact where f is a power of two, as the scaling of the last
// stage elsewhere.
template <int32_t kBins>
KV_AVX2 inline void Gather(const double* src, double f, double* even32, double* odd16, double* odd32) {
    constexpr int32_t s = 2 * kBins;  // doubles per bin
    even32[0] = f * src[0];
    even32[1] = f * src[kBins * kN - 1];
    const __m128d f2 = _mm_set1_pd(f);
    for (int32_t k = 1; k < 16; ++k) _mm_storeu_pd(even32 + 2 * k, _mm_mul_pd(_mm_loadu_pd(src + 4 * s * k - 1), f2));

    const DoubledFactors twice = Doubled(f);
    // X[8m + 2] for m < 8; m = 8 .. 15 are bins 66 .. 122, conj X[126 - 8m].
    GatherPairs(src, 2 * s - 1, 8 * s, 8, twice.direct, odd16);
    GatherPairs(src, 62 * s - 1, -8 * s, 8, twice.conjugated, odd16 + 16);
    // X[4m + 1] for m < 16; m = 16 .. 31 are bins 65 .. 125, conj X[127 - 4m].
    GatherPairs(src, s - 1, 4 * s, 16, twice.direct, odd32);
    GatherPairs(src, 63 * s - 1, -4 * s, 16, twice.conjugated, odd32 + 32);
}

// The whole transform of the 128-point spectrum of bins kBins k into out (128
// values); table: the spec's merge table, whose entries step kBins times finer.
template <int32_t kBins>
KV_AVX2 inline void Inverse128(const double* src, double f, const double* table, double* out) {
    alignas(32) double even[64];  // the 32-point kernel's spectrum, then e
    alignas(32) double odd16[32];
    alignas(32) double odd32[64];
    Gather<kBins>(src, f, even, odd16, odd32);

    Inverse32<SpectrumLayout::EdgeFirst>(even, even);
    ComplexInverse16Kernel(odd16);
    CombineQuarters<16, 2 * kBins>(even, odd16, table, even);

    ComplexInverse32Avx(odd32);
    CombineQuarters<32, kBins>(even, odd32, table, out);
}

}  // namespace

KV_AVX2 void RealInverse128(const double* src, double* dst, const RealFftSpec* spec) {
    Inverse128<1>(src, InverseFactor(spec), spec->inverseMerge, dst);
}

KV_AVX2 void EvenBinsInverse128(const double* src, double f, const double* table, double* e) {
    Inverse128<2>(src, f, table, e);
}

KV_AVX2 void QuarterBinsInverse128(const double* src, double f, const double* table, double* e) {
    Inverse128<4>(src, f, table, e);
}

}  // namespace kestrivox::fft::avx2

#endif
