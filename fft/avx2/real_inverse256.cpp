// The inverse real transform of order 8 (N = 256) on the vector path, split
// by decimation in time as order 7 is (avx2/real_inverse128.cpp):
//   x[n] = e[n] + 2 Re(w^n U[n]), w = e^(2 pi i / N),
// e the 128-point inverse of the even bins (order 7's split, reading every
// other bin), U the 64-point complex inverse of the bins X[4m + 1], itself the
// radix-2 join of the 32-point kernels of X[8m + 1] and X[8m + 5]:
// U[j], U[j + 32] = A[j] +- w^(4j) B[j]. Order 9 takes the same steps on its
// even bins (avx2/real_inverse512.cpp).
#include "fft/avx2/real_inverse128.h"

#if defined(__x86_64__)

#include "fft/avx2/complex_pairs.h"
#include "fft/avx2/inverse_split_steps.h"

// As in small/kernels.cpp: the kernels' vectors never cross a call.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "fft/small/kernel_bodies.h"

namespace kestrivox::fft::avx2 {
namespace {

// The whole transform of the 256-point spectrum of bins kBins k into out (256
// values); table: the spec's merge table, whose entries step kBins times finer.
template <int32_t kBins>
KV_AVX2 inline void Inverse256(const double* src, double f, const double* table, double* out) {
    alignas(32) double e[128];
    if constexpr (kBins == 1) {
        EvenBinsInverse128(src, f, table, e);
    } else {
        QuarterBinsInverse128(src, f, table, e);
    }

    // X[8m + 1] and X[8m + 5], doubled (the factor 2 of the twiddled term) and
    // times f; the bins past N/2 read as conj X[N - k]. X[k] is at src[s k - 1], src[s k].
    constexpr int32_t s = 2 * kBins;  // doubles per bin
    alignas(32) double a[64], b[64];
    const DoubledFactors twice = Doubled(f);
    GatherPairs(src, s - 1, 8 * s, 16, twice.direct, a);                  // bins 1 .. 121
    GatherPairs(src, 127 * s - 1, -8 * s, 16, twice.conjugated, a + 32);  // bins 129 .. 249: conj X[127 .. 7]
    GatherPairs(src, 5 * s - 1, 8 * s, 16, twice.direct, b);              // bins 5 .. 125
    GatherPairs(src, 123 * s - 1, -8 * s, 16, twice.conjugated, b + 32);  // bins 133 .. 253: conj X[123 .. 3]
    ComplexInverse32Avx(a);
    ComplexInverse32Avx(b);

    alignas(32) double u[128];
    JoinHalves<32, 4 * kBins>(a, b, table, u);
    CombineQuarters<64, kBins>(e, u, table, out);
}

}  // namespace

KV_AVX2 void RealInverse256(const double* src, double* dst, const RealFftSpec* spec) {
    Inverse256<1>(src, InverseFactor(spec), spec->inverseMerge, dst);
}

KV_AVX2 void EvenBinsInverse256(const double* src, double f, const double* table, double* e) {
    Inverse256<2>(src, f, table, e);
}

}  // namespace kestrivox::fft::avx2

#endif
