// Internal: the AVX2/FMA building blocks the vector kernels share, two complex
// values per register. Include only from x86 sources; every function carries
// the avx2,fma target itself, so nothing of it leaks into baseline code.
#ifndef KESTRIVOX_FFT_AVX2_COMPLEX_PAIRS_H
#define KESTRIVOX_FFT_AVX2_COMPLEX_PAIRS_H

#include <immintrin.h>

// A translation unit may define it first, to build the same code for a target
// that includes AVX2 and FMA (avx512/complex_kernels_evex.cpp).
#ifndef KV_AVX2
#define KV_AVX2 __attribute__((target("avx2,fma")))
#endif

namespace kestrivox::fft::avx2 {
namespace {

using V = __m256d;

KV_AVX2 inline V Load(const double* p) { return _mm256_loadu_pd(p); }
KV_AVX2 inline void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
// [complex at lo, complex at hi]
KV_AVX2 inline V Load2(const double* lo, const double* hi) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(lo)), _mm_loadu_pd(hi), 1);
}
KV_AVX2 inline void Store2(double* lo, double* hi, V v) {
    _mm_storeu_pd(lo, _mm256_castpd256_pd128(v));
    _mm_storeu_pd(hi, _mm256_extractf128_pd(v, 1));
}
KV_AVX2 inline V SwapHalves(V v) { return _mm256_permute2f128_pd(v, v, 1); }
KV_AVX2 inline V SwapReIm(V v) { return _mm256_permute_pd(v, 0x5); }
KV_AVX2 inline V Ones() { return _mm256_set1_pd(1.0); }
KV_AVX2 inline V SignOdd() { return _mm256_set_pd(-0.0, 0.0, -0.0, 0.0); }  // negates imaginary parts

// A twiddle pair split into duplicated real and imaginary parts.
struct Twiddle {
    V re, im;
};
KV_AVX2 inline Twiddle Split(V w) { return {_mm256_movedup_pd(w), _mm256_permute_pd(w, 0xF)}; }
// -i w = (w.im, -w.re) in the split form: the parts trade places and one
// changes sign, no lane swap (splitting -i w itself would take three).
KV_AVX2 inline Twiddle MinusI(Twiddle w) { return {w.im, _mm256_xor_pd(w.re, _mm256_set1_pd(-0.0))}; }

// x * w (forward) or x * conj(w) (inverse), per complex lane.
template <bool kInverse>
KV_AVX2 inline V Mul(V x, Twiddle w) {
    const V t = _mm256_mul_pd(SwapReIm(x), w.im);
    return kInverse ? _mm256_fmsubadd_pd(x, w.re, t) : _mm256_fmaddsub_pd(x, w.re, t);
}

// Radix-4 butterfly on vertical lanes: o0 = (y0 + y1) + (y2 + y3); o2 = (y0 + y1) - (y2 + y3);
// o1 = (y0 - y1) -+ i (y2 - y3); o3 = (y0 - y1) +- i (y2 - y3)  (upper signs forward).
template <bool kInverse>
KV_AVX2 inline void Butterfly4(V y0, V y1, V y2, V y3, V& o0, V& o1, V& o2, V& o3) {
    const V a = _mm256_add_pd(y0, y1);
    const V b = _mm256_sub_pd(y0, y1);
    const V c = _mm256_add_pd(y2, y3);
    const V d = SwapReIm(_mm256_sub_pd(y2, y3));
    o0 = _mm256_add_pd(a, c);
    o2 = _mm256_sub_pd(a, c);
    // b - i d = (b.re + d.im, b.im - d.re); b + i d = (b.re - d.im, b.im + d.re)
    const V minusI = _mm256_fmsubadd_pd(b, Ones(), d);
    const V plusI = _mm256_addsub_pd(b, d);
    o1 = kInverse ? plusI : minusI;
    o3 = kInverse ? minusI : plusI;
}

}  // namespace
}  // namespace kestrivox::fft::avx2

#endif  // KESTRIVOX_FFT_AVX2_COMPLEX_PAIRS_H
