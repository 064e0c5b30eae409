// Internal: where the vector split and merge steps read their factors, bin by
// bin (k and k + 1 as one vector). Include only from x86 sources.
#ifndef KESTRIVOX_FFT_AVX2_SPLIT_FACTORS_H
#define KESTRIVOX_FFT_AVX2_SPLIT_FACTORS_H

#include <cstdint>

#include "fft/avx2/complex_pairs.h"

namespace kestrivox::fft::avx2 {
namespace {

// Factors of the split and merge steps, bin by bin (k and k + 1 as a vector).
// Single-level tables hold them directly; the two-level form (N of 2^18 and
// more) gives w = coarse[k / 512] * fine[k % 512], and the split's pre-halved
// (f, g) = (0.5 w.re, 0.5 + 0.5 w.im) follows from it.
struct DirectFactors {
    const double* table;
    KV_AVX2 V Pair(int32_t k) const { return Load(table + 2 * k); }
    // Split(Pair(k)) as two duplicating loads, the second a double further on
    // (it reads table[2k + 4], so k + 2 must be a bin of the table); they take
    // no lane swap, which is what bounds the split pass.
    KV_AVX2 Twiddle SplitPair(int32_t k) const {
        return {_mm256_movedup_pd(Load(table + 2 * k)), _mm256_movedup_pd(Load(table + 2 * k + 1))};
    }
    KV_AVX2 void One(int32_t k, double& a, double& b) const {
        a = table[2 * k];
        b = table[2 * k + 1];
    }
};

template <bool kHalved>
struct TwoLevelFactors {
    const double* fine;
    const double* coarse;
    KV_AVX2 V Pair(int32_t k) const {
        const V f = Load2(fine + 2 * (k & 511), fine + 2 * ((k + 1) & 511));
        const V c = Load2(coarse + 2 * (k >> 9), coarse + 2 * ((k + 1) >> 9));
        const V w = Mul<false>(c, Split(f));
        if constexpr (kHalved) return _mm256_fmadd_pd(w, _mm256_set1_pd(0.5), _mm256_set_pd(0.5, 0.0, 0.5, 0.0));
        return w;
    }
    KV_AVX2 Twiddle SplitPair(int32_t k) const { return Split(Pair(k)); }
    KV_AVX2 void One(int32_t k, double& a, double& b) const {
        const double* f = fine + 2 * (k & 511);
        const double* c = coarse + 2 * (k >> 9);
        const double wr = c[0] * f[0] - c[1] * f[1];
        const double wi = c[0] * f[1] + c[1] * f[0];
        a = kHalved ? 0.5 * wr : wr;
        b = kHalved ? 0.5 + 0.5 * wi : wi;
    }
};

// The split's [H, -P] = [S f + D g, D f - S g] from ds = [D, S] and the split
// factors fg = {[f, f], [g, g]} per bin, as [S, D] * [f, f] plus or minus
// [D, S] * [g, g], one rounding for each sum (the product, a sign change
// apart, rounds as it would negated).
KV_AVX2 inline V FusedSplitTerms(V ds, Twiddle fg) {
    return _mm256_fmsubadd_pd(SwapReIm(ds), fg.re, _mm256_mul_pd(ds, fg.im));
}

}  // namespace
}  // namespace kestrivox::fft::avx2

#endif  // KESTRIVOX_FFT_AVX2_SPLIT_FACTORS_H
