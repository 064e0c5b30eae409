// Four inverse transforms of filter x spectrum products side by side, one
// per lane of an AVX2 register (the algorithm: batched_lanes.inc). The
// filters' bins are transposed 4 x 4 as they are loaded.
#include "fft/batched_inverse.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>

#include "fft/avx2/lane_quads.h"

#define KV_BATCH KV_AVX2

namespace kestrivox::fft::avx2 {
namespace {

using W = __m256d;
constexpr int32_t kLanes = 4;

KV_AVX2 inline W SplatW(const double* p) { return _mm256_broadcast_sd(p); }
KV_AVX2 inline W LoadW(const double* p) { return _mm256_load_pd(p); }
KV_AVX2 inline void StoreW(double* p, W v) { _mm256_store_pd(p, v); }

KV_AVX2 inline void LoadBinPair(const double* const a[4], int32_t k, W& Rk, W& Ik, W& Rk1, W& Ik1) {
    LoadBinPairQuad(a, k, Rk, Ik, Rk1, Ik1);
}
KV_AVX2 inline void LoadEdgeBins(const double* const a[4], int32_t N, W& r0, W& rn) {
    r0 = _mm256_set_pd(a[3][0], a[2][0], a[1][0], a[0][0]);
    rn = _mm256_set_pd(a[3][N - 1], a[2][N - 1], a[1][N - 1], a[0][N - 1]);
}

#include "fft/avx2/batched_lanes.inc"

}  // namespace

KV_AVX2 void ProductInverseUpperHalves4(const double* const a[4], const double* b, double* const upper[4],
                                        const RealFftSpec* spec, double scale, double* batch) {
    InverseLanes<true, false>(a, b, upper, spec, scale, batch);
}

KV_AVX2 void InverseWhole4(const double* const src[4], double* const dst[4], const RealFftSpec* spec, double scale,
                           double* batch) {
    InverseLanes<false, true>(src, nullptr, dst, spec, scale, batch);
}

}  // namespace kestrivox::fft::avx2

#undef KV_BATCH

#endif
