// Eight inverse transforms of filter x spectrum products side by side, one
// per lane of an AVX-512 register (the algorithm: avx2/batched_lanes.inc).
// The same operations as the four-lane kernel lane by lane, so the same
// bits; the radix-4 stages take half the instructions per transform, and the
// filters' bins are transposed as two 4 x 4 blocks per register.
#include "fft/batched_inverse.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>

#include "fft/avx2/lane_quads.h"

#define KV_AVX512 __attribute__((target("avx512f,avx512vl,avx2,fma")))
#define KV_BATCH KV_AVX512

namespace kestrivox::fft::avx512 {
namespace {

using avx2::Y;
using W = __m512d;
constexpr int32_t kLanes = 8;

using avx2::Add;
using avx2::FMAdd;
using avx2::FMSub;
using avx2::Mul;
using avx2::SplatQuad;
using avx2::StoreTransposedQuad;
using avx2::Sub;

KV_AVX512 inline W Add(W x, W y) { return _mm512_add_pd(x, y); }
KV_AVX512 inline W Sub(W x, W y) { return _mm512_sub_pd(x, y); }
KV_AVX512 inline W Mul(W x, W y) { return _mm512_mul_pd(x, y); }
KV_AVX512 inline W FMAdd(W x, W y, W z) { return _mm512_fmadd_pd(x, y, z); }
KV_AVX512 inline W FMSub(W x, W y, W z) { return _mm512_fmsub_pd(x, y, z); }
KV_AVX512 inline W SplatW(const double* p) { return _mm512_set1_pd(*p); }
KV_AVX512 inline W LoadW(const double* p) { return _mm512_load_pd(p); }
KV_AVX512 inline void StoreW(double* p, W v) { _mm512_store_pd(p, v); }

// Lanes 0 .. 3 from `low`, 4 .. 7 from `high`. (The masked form with every
// lane selected: the plain one's undefined pass-through value trips GCC 12's
// uninitialised-use warning.)
KV_AVX512 inline W Join(Y low, Y high) {
    const W lowWide = _mm512_castpd256_pd512(low);
    return _mm512_mask_insertf64x4(lowWide, 0xFF, lowWide, high, 1);
}

KV_AVX512 inline void LoadBinPair(const double* const a[8], int32_t k, W& Rk, W& Ik, W& Rk1, W& Ik1) {
    Y lowR, lowI, lowR1, lowI1, highR, highI, highR1, highI1;
    avx2::LoadBinPairQuad(a, k, lowR, lowI, lowR1, lowI1);
    avx2::LoadBinPairQuad(a + 4, k, highR, highI, highR1, highI1);
    Rk = Join(lowR, highR);
    Ik = Join(lowI, highI);
    Rk1 = Join(lowR1, highR1);
    Ik1 = Join(lowI1, highI1);
}
KV_AVX512 inline void LoadEdgeBins(const double* const a[8], int32_t N, W& r0, W& rn) {
    r0 = _mm512_set_pd(a[7][0], a[6][0], a[5][0], a[4][0], a[3][0], a[2][0], a[1][0], a[0][0]);
    rn = _mm512_set_pd(a[7][N - 1], a[6][N - 1], a[5][N - 1], a[4][N - 1], a[3][N - 1], a[2][N - 1], a[1][N - 1],
                       a[0][N - 1]);
}

#include "fft/avx2/batched_lanes.inc"

}  // namespace

KV_AVX512 void ProductInverseUpperHalves8(const double* const a[8], const double* b, double* const upper[8],
                                          const RealFftSpec* spec, double scale, double* batch) {
    InverseLanes<true, false>(a, b, upper, spec, scale, batch);
}

KV_AVX512 void InverseWhole8(const double* const src[8], double* const dst[8], const RealFftSpec* spec, double scale,
                             double* batch) {
    InverseLanes<false, true>(src, nullptr, dst, spec, scale, batch);
}

}  // namespace kestrivox::fft::avx512

#undef KV_BATCH
#undef KV_AVX512

#endif
