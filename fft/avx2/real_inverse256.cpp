// The inverse real transform of order 8 (N = 256) on the vector path, split
// by decimation in time as order 7 is (avx2/real_inverse128.cpp):
//   x[n] = e[n] + 2 Re(w^n U[n]), w = e^(2 pi i / N),
// e the 128-point inverse of the even bins (order 7's split, reading every
// other bin), U the 64-point complex inverse of the bins X[4m + 1], itself the
// radix-2 join of the 32-point kernels of X[8m + 1] and X[8m + 5]:
// U[j], U[j + 32] = A[j] +- w^(4j) B[j].
#include "fft/avx2/real_inverse128.h"

#if defined(__x86_64__)

#include "fft/avx2/complex_pairs.h"
#include "fft/avx2/inverse_split_steps.h"

// As in small/kernels.cpp: the kernels' vectors never cross a call.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "fft/small/kernel_bodies.h"

namespace kestrivox::fft::avx2 {
namespace {

// u (64 complex values) = the radix-2 join of a and b (32 each): u[j] =
// a[j] + w^(4j) b[j], u[j + 32] = a[j] - w^(4j) b[j]. The merge table holds
// w^k for k < 64 as (cos, -sin); from j = 16 on, w^(4j) = i w^(4j - 64).
KV_AVX2 inline void Join(const double* a, const double* b, const double* table, double* u) {
    for (int32_t j = 0; j < 32; j += 2) {
        const int32_t k = 4 * (j % 16);
        V t = Mul<true>(Load(b + 2 * j), Split(avx2::Load2(table + 2 * k, table + 2 * k + 8)));
        if (j >= 16) t = _mm256_xor_pd(SwapReIm(t), _mm256_set_pd(0.0, -0.0, 0.0, -0.0));  // i t
        const V av = Load(a + 2 * j);
        Store(u + 2 * j, _mm256_add_pd(av, t));
        Store(u + 2 * j + 64, _mm256_sub_pd(av, t));
    }
}

}  // namespace

KV_AVX2 void RealInverse256(const double* src, double* dst, const RealFftSpec* spec) {
    const double f = spec->scaleInverse == 1 ? spec->scale : 1.0;
    alignas(32) double e[128];
    EvenBinsInverse128(src, f, spec->inverseMerge, e);

    // X[8m + 1] and X[8m + 5], doubled (the factor 2 of the twiddled term) and
    // times f; the bins past N/2 read as conj X[N - k]. X[k] is at src[2k - 1], src[2k].
    alignas(32) double a[64], b[64];
    const V twice = _mm256_set1_pd(2.0 * f);
    const V twiceConj = _mm256_set_pd(-2.0 * f, 2.0 * f, -2.0 * f, 2.0 * f);
    GatherPairs(src, 1, 16, 16, twice, a);              // bins 1 .. 121
    GatherPairs(src, 253, -16, 16, twiceConj, a + 32);  // bins 129 .. 249: conj X[127 .. 7]
    GatherPairs(src, 9, 16, 16, twice, b);              // bins 5 .. 125
    GatherPairs(src, 245, -16, 16, twiceConj, b + 32);  // bins 133 .. 253: conj X[123 .. 3]
    ComplexInverse32Avx(a);
    ComplexInverse32Avx(b);

    alignas(32) double u[128];
    Join(a, b, spec->inverseMerge, u);
    CombineQuarters<64, 1>(e, u, spec->inverseMerge, dst);
}

}  // namespace kestrivox::fft::avx2

#endif
