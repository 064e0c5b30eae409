// AVX2/FMA inverse merge step: the real spectrum to the half-length one, alone
// or fused with the edge-first rearrangement and the edge bins, reading the
// spectrum from memory or forming it as the product of two spectra.
#include <cmath>

#include "fft/avx2/stages.h"
#include "fft/scalar/split_pairs.h"

#if defined(__x86_64__) || defined(__i386__)

#include "fft/avx2/complex_pairs.h"
#include "fft/avx2/split_factors.h"

namespace kestrivox::fft::avx2 {

namespace {

// Where the merge reads the packed spectrum: its values in memory.
struct PackedValues {
    const double* src;
    KV_AVX2 V Four(int64_t at) const { return Load(src + at); }
    KV_AVX2 void Two(int64_t at, double (&out)[2]) const {
        out[0] = src[at];
        out[1] = src[at + 1];
    }
    KV_AVX2 double One(int64_t at) const { return src[at]; }
};

// The same, out of place from real order 21 up: the spectrum is read once, so
// both of the merge's streams ask for their lines ahead with the non-temporal
// hint, which keeps them from displacing dst, the next passes' data (order 21:
// 3-7 % faster; level at order 22, where dst alone outgrows the cache).
inline constexpr int64_t kMergeAheadMin = int64_t{1} << 21;  // real values

struct PackedValuesAhead : PackedValues {
    static constexpr int64_t kAhead = 256;  // doubles
    KV_AVX2 void Ahead(int64_t low, int64_t high) const {
        _mm_prefetch(reinterpret_cast<const char*>(src + low + kAhead), _MM_HINT_NTA);
        _mm_prefetch(reinterpret_cast<const char*>(src + high - kAhead), _MM_HINT_NTA);
    }
};

// Keeps a value as computed: no multiply-add may be formed across it, so a
// product used here rounds on its own as it does in MulPackedSpectra.
KV_AVX2 inline double Rounded(double v) {
    __asm__("" : "+x"(v));
    return v;
}

// The product of two packed spectra a x b, bin by bin, formed as it is read,
// with the operations of MulPackedSpectra on its vector path: from a position
// 2p + 1, dup(ar) B = (ar br, ar bi), dup(ai) swap(B) = (ai bi, ai br),
// addsub -> (ar br - ai bi, ar bi + ai br), each product rounded on its own
// (a vector product feeds only addsub, which cannot fuse with it).
struct PackedProduct {
    const double* a;
    const double* b;
    KV_AVX2 V Four(int64_t at) const {
        const V av = Load(a + at);
        const V bv = Load(b + at);
        const V t = _mm256_mul_pd(_mm256_movedup_pd(av), bv);
        const V u = _mm256_mul_pd(_mm256_permute_pd(av, 0xF), _mm256_permute_pd(bv, 0x5));
        return _mm256_addsub_pd(t, u);
    }
    KV_AVX2 void Two(int64_t at, double (&out)[2]) const {
        const __m128d av = _mm_loadu_pd(a + at);
        const __m128d bv = _mm_loadu_pd(b + at);
        const __m128d t = _mm_mul_pd(_mm_movedup_pd(av), bv);
        const __m128d u = _mm_mul_pd(_mm_permute_pd(av, 0x3), _mm_permute_pd(bv, 0x1));
        _mm_storeu_pd(out, _mm_addsub_pd(t, u));
    }
    KV_AVX2 double One(int64_t at) const { return Rounded(a[at] * b[at]); }
};

// [H, E] = [D w.im - T w.re, D w.re + T w.im] from dt = [D, T] and w per bin.
// The fused form, [D, D] * [w.im, w.re] minus or plus [T, T] * [w.re, w.im]
// with one rounding for each sum, is the more accurate; the order-6 kernel's
// path reproduces the two-product form bit for bit, so below 64 bins it stays.
template <bool kFused>
KV_AVX2 inline V MergeTerms(V dt, V w) {
    if constexpr (kFused) {
        return _mm256_fmaddsub_pd(_mm256_movedup_pd(dt), SwapReIm(w), _mm256_mul_pd(_mm256_permute_pd(dt, 0xF), w));
    } else {
        return _mm256_hsub_pd(_mm256_mul_pd(dt, SwapReIm(w)), _mm256_mul_pd(dt, _mm256_xor_pd(w, SignOdd())));
    }
}

inline constexpr int32_t kFusedMergeMin = 64;

// Packed spectrum read through `src` to Z' in dst: the edge-first
// rearrangement, the edge bins and the merge in one pass. Bins are read from
// their packed places (bin k at 2k - 1); when the values are read from dst
// itself, every one is loaded before a store can reach it: the low bins of the
// next step are loaded ahead, and the edge and middle values before the loop.
template <bool kFused, typename Values, typename Factors>
KV_AVX2 void RearrangeMerge(Values src, double* dst, int32_t M, Factors table) {
    const int64_t n = 2 * int64_t{M};
    const double r0 = src.One(0);
    const double nyquist = src.One(n - 1);
    const int32_t half = M / 2;
    V aNext = src.Four(1);  // bins 1, 2
    int32_t k = 1;
    for (; k + 1 <= half - 2; k += 2) {
        if constexpr (requires { src.Ahead(int64_t{0}, int64_t{0}); }) {
            if ((k & 3) == 1) src.Ahead(2 * k, 2 * (M - k - 1));  // once per line of each stream
        }
        const V a = aNext;
        const V b = SwapHalves(src.Four(2 * (M - k - 1) - 1));  // bins M - k, M - k - 1
        const V w = table.Pair(k);
        const V dt = _mm256_addsub_pd(a, b);            // [D, T]
        const V su = _mm256_fmsubadd_pd(a, Ones(), b);  // [S, U]
        const V he = MergeTerms<kFused>(dt, w);         // [H, E]
        aNext = src.Four(2 * (k + 2) - 1);
        Store(dst + 2 * k, _mm256_add_pd(su, he));
        Store(dst + 2 * (M - k - 1), SwapHalves(_mm256_xor_pd(_mm256_sub_pd(su, he), SignOdd())));
    }
    // k = M/2 - 1 and the middle bin, both held in aNext.
    alignas(32) double last[4];
    Store(last, aNext);
    double mirror[2];
    src.Two(2 * (M - k) - 1, mirror);
    {
        const double ar = last[0], ai = last[1], br = mirror[0], bi = mirror[1];
        double wr, wi;
        table.One(k, wr, wi);
        const double s = ar + br, d = ar - br, t = ai + bi, u = ai - bi;
        const double h = kFused ? std::fma(d, wi, -(t * wr)) : wi * d - wr * t;
        const double e = kFused ? std::fma(d, wr, t * wi) : wr * d + wi * t;
        dst[2 * k] = s + h;
        dst[2 * k + 1] = u + e;
        dst[2 * (M - k)] = s - h;
        dst[2 * (M - k) + 1] = e - u;
    }
    dst[M] = 2.0 * last[2];
    dst[M + 1] = -2.0 * last[3];
    dst[0] = r0 + nyquist;
    dst[1] = r0 - nyquist;
}

}  // namespace

// S = A.re + B.re, D = A.re - B.re, T = A.im + B.im, U = A.im - B.im,
// H = w.im D - w.re T, E = w.re D + w.im T; A' = (S + H, U + E), B' = (S - H, E - U).
KV_AVX2 void InverseMerge(double* data, int32_t M, const double* table) {
    const int32_t half = M / 2;
    int32_t k = 1;
    for (; k + 1 < half; k += 2) {
        double* pa = data + 2 * k;
        double* pb = data + 2 * (M - k - 1);
        const V a = Load(pa);
        const V b = SwapHalves(Load(pb));
        const V w = Load(table + 2 * k);
        const V dt = _mm256_addsub_pd(a, b);            // [D, T]
        const V su = _mm256_fmsubadd_pd(a, Ones(), b);  // [S, U]
        const V he =
            _mm256_hsub_pd(_mm256_mul_pd(dt, SwapReIm(w)), _mm256_mul_pd(dt, _mm256_xor_pd(w, SignOdd())));  // [H, E]
        Store(pa, _mm256_add_pd(su, he));
        Store(pb, SwapHalves(_mm256_xor_pd(_mm256_sub_pd(su, he), SignOdd())));
    }
    for (; k < half; ++k) MergePair(data, M, k, table[2 * k], table[2 * k + 1]);
    data[M] = 2.0 * data[M];
    data[M + 1] = -2.0 * data[M + 1];
}

void InverseRearrangeMerge(const double* src, double* dst, int32_t M, const double* table) {
    if (2 * int64_t{M} >= kMergeAheadMin && src != dst) {
        RearrangeMerge<true>(PackedValuesAhead{{src}}, dst, M, TwoLevelFactors<false>{table, table + 1024});
    } else if (2 * int64_t{M} >= (int64_t{1} << 18)) {
        RearrangeMerge<true>(PackedValues{src}, dst, M, TwoLevelFactors<false>{table, table + 1024});
    } else if (M >= kFusedMergeMin) {
        RearrangeMerge<true>(PackedValues{src}, dst, M, DirectFactors{table});
    } else {
        RearrangeMerge<false>(PackedValues{src}, dst, M, DirectFactors{table});
    }
}

void InverseProductMerge(const double* a, const double* b, double* dst, int32_t M, const double* table) {
    if (2 * int64_t{M} >= (int64_t{1} << 18)) {
        RearrangeMerge<true>(PackedProduct{a, b}, dst, M, TwoLevelFactors<false>{table, table + 1024});
    } else if (M >= kFusedMergeMin) {
        RearrangeMerge<true>(PackedProduct{a, b}, dst, M, DirectFactors{table});
    } else {
        RearrangeMerge<false>(PackedProduct{a, b}, dst, M, DirectFactors{table});
    }
}

}  // namespace kestrivox::fft::avx2

#else  // no x86: the baseline steps serve alone

namespace kestrivox::fft::avx2 {
void InverseMerge(double*, int32_t, const double*) {}
void InverseRearrangeMerge(const double*, double*, int32_t, const double*) {}
void InverseProductMerge(const double*, const double*, double*, int32_t, const double*) {}
}  // namespace kestrivox::fft::avx2

#endif
