// Internal: the steps the inverse transforms of orders 7 to 9 share, which
// split the spectrum by decimation in time (avx2/real_inverse128.cpp,
// avx2/real_inverse256.cpp, avx2/real_inverse512.cpp). Include only from
// x86-64 sources.
#ifndef KESTRIVOX_FFT_AVX2_INVERSE_SPLIT_STEPS_H
#define KESTRIVOX_FFT_AVX2_INVERSE_SPLIT_STEPS_H

#include <cstdint>

#include "fft/avx2/complex_pairs.h"
#include "fft/real_fft.h"

namespace kestrivox::fft::avx2 {
namespace {

// The factor f the spec's inverse scaling puts on every value (1 for none),
// which the gathers apply.
inline double InverseFactor(const RealFftSpec* spec) { return spec->scaleInverse == 1 ? spec->scale : 1.0; }

// The gathers' factors of the bins of a twiddled term: 2f (the factor 2 of
// that term, times f), and the same with the imaginary parts negated for the
// bins past N/2, read as conjugates.
struct DoubledFactors {
    V direct, conjugated;
};
KV_AVX2 inline DoubledFactors Doubled(double f) {
    return {_mm256_set1_pd(2.0 * f), _mm256_set_pd(-2.0 * f, 2.0 * f, -2.0 * f, 2.0 * f)};
}

// count (even) pairs (p[0], p[1]) at p = src + first + step * m, m = 0, 1, ...,
// times g lane by lane, side by side in out.
KV_AVX2 inline void GatherPairs(const double* src, int32_t first, int32_t step, int32_t count, V g, double* out) {
    for (int32_t m = 0; m < count; m += 2) {
        const double* p = src + first + step * m;
        Store(out + 2 * m, _mm256_mul_pd(avx2::Load2(p, p + step), g));
    }
}

// Four interleaved complex values (or table pairs) at p and q as their real
// and imaginary parts, in order: (p0, p1) then (q0, q1).
KV_AVX2 inline void Deinterleave(V p, V q, V& re, V& im) {
    re = _mm256_permute4x64_pd(_mm256_unpacklo_pd(p, q), 0xD8);
    im = _mm256_permute4x64_pd(_mm256_unpackhi_pd(p, q), 0xD8);
}

// i t, per complex lane.
KV_AVX2 inline V TimesI(V t) { return _mm256_xor_pd(SwapReIm(t), _mm256_set_pd(0.0, -0.0, 0.0, -0.0)); }

// u (2 kLen complex values) = the radix-2 join of a and b (kLen each): u[j] =
// a[j] + w^(kStride j) b[j], u[j + kLen] = a[j] - w^(kStride j) b[j], with
// w = e^(2 pi i / N) and kStride kLen = N/2. The merge table holds w^k for
// k < N/4 as (cos, -sin); from j = kLen/2 on, w^(kStride j) = i w^(kStride j - N/4).
template <int32_t kLen, int32_t kStride>
KV_AVX2 inline void JoinHalves(const double* a, const double* b, const double* table, double* u) {
    for (int32_t j = 0; j < kLen; j += 2) {
        const int32_t k = kStride * (j % (kLen / 2));
        V t = Mul<true>(Load(b + 2 * j), Split(avx2::Load2(table + 2 * k, table + 2 * k + 2 * kStride)));
        if (j >= kLen / 2) t = TimesI(t);
        const V av = Load(a + 2 * j);
        Store(u + 2 * j, _mm256_add_pd(av, t));
        Store(u + 2 * j + 2 * kLen, _mm256_sub_pd(av, t));
    }
}

// x (4 kQuarter values) from e (2 kQuarter values, x may be e) and the doubled
// U (kQuarter complex values): x[j], x[j + 2q] = e[j] +- Re(w^j U[j]) and
// x[j + q], x[j + 3q] = e[j + q] -+ Im(w^j U[j]), each with its own two
// multiply-adds. The twiddle w^j = (c, -t) is the merge table's entry
// kStride j, (cos, -sin) of 2 pi j kStride / N.
template <int32_t kQuarter, int32_t kStride>
KV_AVX2 inline void CombineQuarters(const double* e, const double* u, const double* table, double* x) {
    for (int32_t j = 0; j < kQuarter; j += 4) {
        V ur, ui, c, t;
        Deinterleave(Load(u + 2 * j), Load(u + 2 * j + 4), ur, ui);
        const double* w = table + 2 * kStride * j;
        if constexpr (kStride == 1) {
            Deinterleave(Load(w), Load(w + 4), c, t);
        } else {
            Deinterleave(avx2::Load2(w, w + 2 * kStride), avx2::Load2(w + 4 * kStride, w + 6 * kStride), c, t);
        }
        // Re(w U) = c ur + t ui, Im(w U) = c ui - t ur.
        const V e0 = Load(e + j);
        const V e1 = Load(e + j + kQuarter);
        Store(x + j, _mm256_fmadd_pd(c, ur, _mm256_fmadd_pd(t, ui, e0)));
        Store(x + j + 2 * kQuarter, _mm256_fnmadd_pd(c, ur, _mm256_fnmadd_pd(t, ui, e0)));
        Store(x + j + kQuarter, _mm256_fnmadd_pd(c, ui, _mm256_fmadd_pd(t, ur, e1)));
        Store(x + j + 3 * kQuarter, _mm256_fmadd_pd(c, ui, _mm256_fnmadd_pd(t, ur, e1)));
    }
}

}  // namespace
}  // namespace kestrivox::fft::avx2

#endif  // KESTRIVOX_FFT_AVX2_INVERSE_SPLIT_STEPS_H
