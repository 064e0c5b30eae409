#include "array/spectrum_product.h"

#include "array/steering_filters.h"
#include "array/vector_path.h"
#include "fft/real_fft.h"

#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
#include <immintrin.h>
#endif

namespace kestrivox::array {
namespace {

#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
// Bins k = 1 .. 1023 sit at positions 2k - 1, 2k: a vector from position
// 2k - 1 holds (ar, ai) of bins k and k + 1. With A = (ar, ai, ..), B = (br, bi, ..):
//   ar B = (ar br, ar bi), ai swap(B) = (ai bi, ai br), addsub -> (ar br - ai bi, ar bi + ai br),
// every product rounded on its own as in the scalar form. Built for AVX only
// (no FMA), so nothing contracts.
[[gnu::target("avx")]] void MultiplyAvx(const double* a, const double* b, double* dst) {
    dst[0] = a[0] * b[0];
    dst[TransformLength - 1] = a[TransformLength - 1] * b[TransformLength - 1];
    // Positions 1 .. 2044: bins 1 .. 1022, two bins per step.
#pragma GCC unroll 4
    for (int32_t p = 1; p < TransformLength - 3; p += 4) {
        const __m256d av = _mm256_loadu_pd(a + p);
        const __m256d bv = _mm256_loadu_pd(b + p);
        const __m256d t = _mm256_mul_pd(_mm256_movedup_pd(av), bv);
        const __m256d u = _mm256_mul_pd(_mm256_permute_pd(av, 0xF), _mm256_permute_pd(bv, 0x5));
        _mm256_storeu_pd(dst + p, _mm256_addsub_pd(t, u));
    }
    // Bin 1023 at positions 2045, 2046.
    constexpr int32_t re = TransformLength - 3, im = TransformLength - 2;
    const double ar = a[re], ai = a[im], br = b[re], bi = b[im];
    dst[re] = ar * br - ai * bi;
    dst[im] = ar * bi + ai * br;
}
#endif

}  // namespace

void MultiplyBlockSpectra(const double* filter, const double* input, double* dst) {
#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
    if (detail::UseVectorKernels()) {
        MultiplyAvx(filter, input, dst);
        return;
    }
#endif
    (void)MulPackedSpectra(filter, input, dst, TransformLength);
}

bool SpectrumProductIsVectorised() {
#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
    return detail::UseVectorKernels();
#else
    return false;
#endif
}

}  // namespace kestrivox::array
