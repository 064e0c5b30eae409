// The inverse real transform of order 9 (N = 512) on the vector path, split
// by decimation in time as orders 7 and 8 are (avx2/real_inverse128.cpp):
//   x[n] = e[n] + 2 Re(w^n U[n]), w = e^(2 pi i / N),
// e the 256-point inverse of the even bins (order 8's split, reading every
// other bin), U the 128-point complex inverse of the bins X[4m + 1]: the
// radix-2 join of the 64-point inverses P of X[8m + 1] and Q of X[8m + 5],
// each the radix-2 join of two 32-point kernels (of X[16m + 1] and X[16m + 9],
// and of X[16m + 5] and X[16m + 13]).
#include "fft/avx2/real_inverse128.h"

#if defined(__x86_64__)

#include "fft/avx2/complex_pairs.h"
#include "fft/avx2/inverse_split_steps.h"

// As in small/kernels.cpp: the kernels' vectors never cross a call.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "fft/small/kernel_bodies.h"

namespace kestrivox::fft::avx2 {
namespace {

// The 32-point kernel of X[16m + r] (r odd, below 16) into out, doubled and
// times f as the gathers of the smaller orders; the bins past N/2 (m from 16)
// read as conj X[N - 16m - r]. X[k] is at src[2k - 1], src[2k].
KV_AVX2 inline void OddBinsKernel(const double* src, int32_t r, DoubledFactors twice, double* out) {
    GatherPairs(src, 2 * r - 1, 32, 16, twice.direct, out);                    // bins r .. 240 + r
    GatherPairs(src, 2 * (256 - r) - 1, -32, 16, twice.conjugated, out + 32);  // conj X[256 - r .. 16 - r]
    ComplexInverse32Avx(out);
}

// U (128 complex values) from the four kernels in one pass: P[j], P[j + 32] =
// A[j] +- w^(8j) C[j] and Q[j], Q[j + 32] = B[j] +- w^(8j) D[j] (w^(8j) =
// i w^(8j - 128) from j = 16 on), then U[j], U[j + 64] = P[j] +- w^(4j) Q[j]
// and U[j + 32], U[j + 96] = P[j + 32] +- i w^(4j) Q[j + 32]: the operations
// of JoinHalves<32, 8> on each pair and JoinHalves<64, 4> on P and Q, with P
// and Q never stored.
KV_AVX2 inline void JoinFour(const double* a, const double* b, const double* c, const double* d, const double* table,
                             double* u) {
    for (int32_t j = 0; j < 32; j += 2) {
        const int32_t k8 = 8 * (j % 16);
        const Twiddle w8 = Split(avx2::Load2(table + 2 * k8, table + 2 * k8 + 16));
        V tc = Mul<true>(Load(c + 2 * j), w8);
        V td = Mul<true>(Load(d + 2 * j), w8);
        if (j >= 16) {
            tc = TimesI(tc);
            td = TimesI(td);
        }
        const V av = Load(a + 2 * j);
        const V bv = Load(b + 2 * j);
        const V p0 = _mm256_add_pd(av, tc);  // P[j]
        const V p1 = _mm256_sub_pd(av, tc);  // P[j + 32]
        const V q0 = _mm256_add_pd(bv, td);
        const V q1 = _mm256_sub_pd(bv, td);
        const int32_t k4 = 4 * j;
        const Twiddle w4 = Split(avx2::Load2(table + 2 * k4, table + 2 * k4 + 8));
        const V t0 = Mul<true>(q0, w4);
        const V t1 = TimesI(Mul<true>(q1, w4));
        Store(u + 2 * j, _mm256_add_pd(p0, t0));
        Store(u + 2 * j + 128, _mm256_sub_pd(p0, t0));
        Store(u + 2 * j + 64, _mm256_add_pd(p1, t1));
        Store(u + 2 * j + 192, _mm256_sub_pd(p1, t1));
    }
}

}  // namespace

KV_AVX2 void RealInverse512(const double* src, double* dst, const RealFftSpec* spec) {
    const double f = InverseFactor(spec);
    const double* table = spec->inverseMerge;
    alignas(32) double e[256];
    EvenBinsInverse256(src, f, table, e);

    const DoubledFactors twice = Doubled(f);
    alignas(32) double a[64], b[64], c[64], d[64];
    OddBinsKernel(src, 1, twice, a);
    OddBinsKernel(src, 9, twice, c);
    OddBinsKernel(src, 5, twice, b);
    OddBinsKernel(src, 13, twice, d);

    alignas(32) double u[256];
    JoinFour(a, b, c, d, table, u);
    CombineQuarters<128, 1>(e, u, table, dst);
}

}  // namespace kestrivox::fft::avx2

#endif
