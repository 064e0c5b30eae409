// AVX2/FMA forward split step: the half-length spectrum to the real one, alone
// or fused with the edge bins and the rotation into the packed layout.
#include "fft/avx2/stages.h"
#include "fft/scalar/split_pairs.h"

#if defined(__x86_64__) || defined(__i386__)

#include "fft/avx2/complex_pairs.h"
#include "fft/avx2/split_factors.h"

namespace kestrivox::fft::avx2 {

namespace {

// [H, -P] = [S f + D g, D f - S g] from ds = [D, S] and the factors of bins
// k, k + 1. The fused form is shorter than two products and a horizontal add;
// the small orders' kernels reproduce the two-product form bit for bit, so
// below 64 bins it stays.
template <bool kFused, typename Factors>
KV_AVX2 inline V SplitTerms(V ds, const Factors& table, int32_t k) {
    if constexpr (kFused) {
        return FusedSplitTerms(ds, table.SplitPair(k));
    } else {
        const V fg = table.Pair(k);
        return _mm256_hadd_pd(_mm256_mul_pd(SwapReIm(ds), fg), _mm256_mul_pd(ds, _mm256_xor_pd(fg, SignOdd())));
    }
}

inline constexpr int32_t kFusedSplitMin = 64;

// Z (after the kernel) to the packed spectrum, in place: the edge bins, the
// split and the rotation in one pass. Bin k goes to 2k - 1; the mirror bins of
// the next step are loaded ahead, the edge values before the loop.
template <bool kFused, typename Factors>
KV_AVX2 void SplitRotate(double* data, int32_t M, Factors table) {
    const int64_t n = 2 * int64_t{M};
    const double z0r = data[0];
    const double z0i = data[1];
    const int32_t half = M / 2;
    V bNext = Load(data + 2 * (M - 2));  // bins M - 2, M - 1
    int32_t k = 1;
    for (; k + 1 <= half - 2; k += 2) {
        const V a = Load(data + 2 * k);
        const V b = SwapHalves(bNext);
        const V ds = _mm256_addsub_pd(a, b);            // [D, S]
        const V hp = SplitTerms<kFused>(ds, table, k);  // [H, -P]
        bNext = Load(data + 2 * (M - k - 3));
        Store(data + 2 * k - 1, _mm256_xor_pd(_mm256_add_pd(b, hp), SignOdd()));
        Store(data + 2 * (M - k - 1) - 1, SwapHalves(_mm256_sub_pd(_mm256_xor_pd(a, SignOdd()), hp)));
    }
    // k = M/2 - 1; bNext holds the middle bin M/2 and the mirror bin M/2 + 1.
    alignas(32) double next[4];
    Store(next, bNext);
    {
        const double ar = data[2 * k], ai = data[2 * k + 1], br = next[2], bi = next[3];
        double f, g;
        table.One(k, f, g);
        const double s = ai + bi, d = ar - br;
        const double h = f * s + g * d;
        const double p = g * s - f * d;
        data[2 * k - 1] = br + h;
        data[2 * k] = p - bi;
        data[2 * (M - k) - 1] = ar - h;
        data[2 * (M - k)] = p - ai;
    }
    data[M - 1] = next[0];  // middle bin: conj Z[M/2]
    data[M] = -next[1];
    data[0] = z0r + z0i;
    data[n - 1] = z0r - z0i;
}

}  // namespace

// Bins k, k + 1 against their mirrors M - k, M - k - 1, with (f, g) = (0.5 cos, 0.5 - 0.5 sin):
// S = A.im + B.im, D = A.re - B.re, H = f S + g D, P = g S - f D;
// A' = (B.re + H, P - B.im) = conj(B + (H, -P)); B' = (A.re - H, P - A.im) = conj(A) - (H, -P).
KV_AVX2 void ForwardSplit(double* data, int32_t M, const double* table) {
    const int32_t half = M / 2;
    int32_t k = 1;
    for (; k + 1 < half; k += 2) {
        double* pa = data + 2 * k;
        double* pb = data + 2 * (M - k - 1);
        const V a = Load(pa);
        const V b = SwapHalves(Load(pb));
        const V fg = Load(table + 2 * k);
        const V ds = _mm256_addsub_pd(a, b);  // [D, S]
        const V hp = _mm256_hadd_pd(_mm256_mul_pd(SwapReIm(ds), fg),
                                    _mm256_mul_pd(ds, _mm256_xor_pd(fg, SignOdd())));  // [H, -P]
        Store(pa, _mm256_xor_pd(_mm256_add_pd(b, hp), SignOdd()));
        Store(pb, SwapHalves(_mm256_sub_pd(_mm256_xor_pd(a, SignOdd()), hp)));
    }
    for (; k < half; ++k) SplitPair(data, M, k, table[2 * k], table[2 * k + 1]);
    data[M + 1] = -data[M + 1];
}

void ForwardSplitRotate(double* data, int32_t M, const double* table) {
    if (2 * int64_t{M} >= (int64_t{1} << 18)) {
        SplitRotate<true>(data, M, TwoLevelFactors<true>{table, table + 1024});
    } else {
        if (M >= kFusedSplitMin) {
            SplitRotate<true>(data, M, DirectFactors{table});
        } else {
            SplitRotate<false>(data, M, DirectFactors{table});
        }
    }
}

}  // namespace kestrivox::fft::avx2

#else  // no x86: the baseline steps serve alone

namespace kestrivox::fft::avx2 {
void ForwardSplit(double*, int32_t, const double*) {}
void ForwardSplitRotate(double*, int32_t, const double*) {}
}  // namespace kestrivox::fft::avx2

#endif
