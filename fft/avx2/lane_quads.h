// Internal: four lanes in one AVX2 register, the building blocks of the
// batched inverse at either width: arithmetic on a register of four, the
// 4 x 4 transpose, and the filter loads of four packed spectra. Include only
// from x86-64 sources; every function carries the avx2,fma target itself.
#ifndef KESTRIVOX_FFT_AVX2_LANE_QUADS_H
#define KESTRIVOX_FFT_AVX2_LANE_QUADS_H

#include <immintrin.h>

#include <cstdint>

#include "fft/avx2/complex_pairs.h"

namespace kestrivox::fft::avx2 {
namespace {

using Y = __m256d;

KV_AVX2 inline Y Add(Y x, Y y) { return _mm256_add_pd(x, y); }
KV_AVX2 inline Y Sub(Y x, Y y) { return _mm256_sub_pd(x, y); }
KV_AVX2 inline Y Mul(Y x, Y y) { return _mm256_mul_pd(x, y); }
KV_AVX2 inline Y FMAdd(Y x, Y y, Y z) { return _mm256_fmadd_pd(x, y, z); }
KV_AVX2 inline Y FMSub(Y x, Y y, Y z) { return _mm256_fmsub_pd(x, y, z); }
KV_AVX2 inline Y SplatQuad(const double* p) { return _mm256_broadcast_sd(p); }

// Rows r0..r3 become the columns: r_j[i] <- old r_i[j].
KV_AVX2 inline void Transpose4(Y& r0, Y& r1, Y& r2, Y& r3) {
    const Y t0 = _mm256_unpacklo_pd(r0, r1);
    const Y t1 = _mm256_unpackhi_pd(r0, r1);
    const Y t2 = _mm256_unpacklo_pd(r2, r3);
    const Y t3 = _mm256_unpackhi_pd(r2, r3);
    r0 = _mm256_permute2f128_pd(t0, t2, 0x20);
    r1 = _mm256_permute2f128_pd(t1, t3, 0x20);
    r2 = _mm256_permute2f128_pd(t0, t2, 0x31);
    r3 = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// Bins k and k + 1 of four packed filters: R_k, I_k, R_k+1, I_k+1 across lanes.
KV_AVX2 inline void LoadBinPairQuad(const double* const a[4], int32_t k, Y& Rk, Y& Ik, Y& Rk1, Y& Ik1) {
    const int32_t at = 2 * k - 1;
    Rk = _mm256_loadu_pd(a[0] + at);
    Ik = _mm256_loadu_pd(a[1] + at);
    Rk1 = _mm256_loadu_pd(a[2] + at);
    Ik1 = _mm256_loadu_pd(a[3] + at);
    Transpose4(Rk, Ik, Rk1, Ik1);
}

// Values k and k + 1 of four lanes, transposed into each lane's output:
// out[j][at .. at + 3] = re_k, im_k, re_k+1, im_k+1 of lane j.
KV_AVX2 inline void StoreTransposedQuad(double* const out[4], int32_t at, Y rek, Y imk, Y rek1, Y imk1) {
    Transpose4(rek, imk, rek1, imk1);
    _mm256_storeu_pd(out[0] + at, rek);
    _mm256_storeu_pd(out[1] + at, imk);
    _mm256_storeu_pd(out[2] + at, rek1);
    _mm256_storeu_pd(out[3] + at, imk1);
}

}  // namespace
}  // namespace kestrivox::fft::avx2

#endif  // KESTRIVOX_FFT_AVX2_LANE_QUADS_H
