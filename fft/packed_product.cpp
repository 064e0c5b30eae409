// Bin-by-bin product of two packed spectra (the spectrum of their circular
// convolution). Each pair is read in full before it is written, so dst may be a or b.
#include "fft/real_fft.h"
#include "fft/simd_dispatch.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// dst[re], dst[im] = a * b as complex numbers, over `pairs` pairs starting at position 1.
void MulPairs(const double* a, const double* b, double* dst, int32_t pairs) {
    for (int32_t p = 0; p < pairs; ++p) {
        const int32_t re = 2 * p + 1;
        const int32_t im = 2 * p + 2;
        const double ar = a[re], ai = a[im], br = b[re], bi = b[im];
        dst[re] = ar * br - ai * bi;
        dst[im] = ar * bi + ai * br;
    }
}

#if defined(__x86_64__)
// The same pairs two at a time. A vector from position 2p + 1 holds (ar, ai) of
// pairs p and p + 1; with A = (ar, ai, ..) and B = (br, bi, ..):
//   dup(ar) B = (ar br, ar bi), dup(ai) swap(B) = (ai bi, ai br),
//   addsub -> (ar br - ai bi, ar bi + ai br),
// every product rounded on its own exactly as in MulPairs. Built for AVX only
// (no FMA), so nothing contracts and both paths give the same bits. Each vector
// is loaded in full before it is stored, so dst may be a or b.
[[gnu::target("avx")]] void MulPairsAvx(const double* a, const double* b, double* dst, int32_t pairs) {
    int32_t p = 0;
#pragma GCC unroll 4
    for (; p + 2 <= pairs; p += 2) {
        const int32_t at = 2 * p + 1;
        const __m256d av = _mm256_loadu_pd(a + at);
        const __m256d bv = _mm256_loadu_pd(b + at);
        const __m256d t = _mm256_mul_pd(_mm256_movedup_pd(av), bv);
        const __m256d u = _mm256_mul_pd(_mm256_permute_pd(av, 0xF), _mm256_permute_pd(bv, 0x5));
        _mm256_storeu_pd(dst + at, _mm256_addsub_pd(t, u));
    }
    MulPairs(a + 2 * p, b + 2 * p, dst + 2 * p, pairs - p);
}
#endif

void MulPacked(const double* a, const double* b, double* dst, int32_t length) {
    dst[0] = a[0] * b[0];
    int32_t pairs = (length - 1) / 2;
    if (length % 2 == 0) {
        dst[length - 1] = a[length - 1] * b[length - 1];
        pairs = (length - 2) / 2;
    }
#if defined(__x86_64__)
    if (kestrivox::fft::UseAvx2()) {
        MulPairsAvx(a, b, dst, pairs);
        return;
    }
#endif
    MulPairs(a, b, dst, pairs);
}

}  // namespace

extern "C" FftStatus MulPackedSpectra(const double* a, const double* b, double* dst, int32_t length) {
    // The form is chosen by addresses before any check.
    if (b == dst) {
        // dst multiplied by a
        if (a == nullptr || dst == nullptr) return FftErrNullPtr;
        if (length < 1) return FftErrSize;
        MulPacked(dst, a, dst, length);
        return FftOk;
    }
    if (a == dst) {
        // dst multiplied by b
        if (b == nullptr || dst == nullptr) return FftErrNullPtr;
        if (length < 1) return FftErrSize;
        MulPacked(dst, b, dst, length);
        return FftOk;
    }
    if (a == nullptr || b == nullptr || dst == nullptr) return FftErrNullPtr;
    if (length < 1) return FftErrSize;
    MulPacked(a, b, dst, length);
    return FftOk;
}
