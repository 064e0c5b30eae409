// The last pass of the forward transform of order 12 on the vector path: the
// radix-2 join of the two 1024-value blocks fused with the split and the
// rotation into the packed layout. Join index q gives bins q and 1024 + q, so
// indices k and 1023 - k together give the split pairs (k, 2048 - k) and
// (1023 - k, 1025 + k): each step holds both bins of two pairs, and the joined
// spectrum is never stored. The same operations as the join followed by the
// split.
#include "fft/avx2/stages.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cmath>

#include "fft/avx2/complex_pairs.h"
#include "fft/avx2/split_factors.h"

namespace kestrivox::fft::avx2 {

namespace {

constexpr int32_t kBlock = 1024;       // values per joined block
constexpr int32_t kM = 2 * kBlock;     // complex values of the transform
constexpr int32_t kHalf = kBlock / 2;  // join indices from here take -i w

// Bins j, j + 1 (a) against their mirrors M - j, M - j - 1 (b, swapped into
// that order), stored packed: bin j at 2j - 1, its mirror at 2(M - j) - 1.
KV_AVX2 inline void SplitStore(double* data, int32_t j, V a, V b, Twiddle fg) {
    const V hp = FusedSplitTerms(_mm256_addsub_pd(a, b), fg);
    Store(data + 2 * j - 1, _mm256_xor_pd(_mm256_add_pd(b, hp), SignOdd()));
    Store(data + 2 * (kM - j - 1) - 1, SwapHalves(_mm256_sub_pd(_mm256_xor_pd(a, SignOdd()), hp)));
}

struct Complex {
    double re, im;
};

// o w, as Mul<false> rounds it.
inline Complex Twiddled(Complex o, Complex w) {
    return {std::fma(o.re, w.re, -(o.im * w.im)), std::fma(o.im, w.re, o.re * w.im)};
}

// One bin j and its mirror M - j, as SplitStore rounds them.
inline void SplitOne(double* data, int32_t j, Complex a, Complex b, const double* split) {
    const double f = split[2 * j], g = split[2 * j + 1];
    const double d = a.re - b.re, s = a.im + b.im;
    const double h = std::fma(s, f, d * g);
    const double minusP = std::fma(d, f, -(s * g));
    const double pa[2] = {b.re + h, -(b.im + minusP)};
    const double pb[2] = {a.re - h, -a.im - minusP};
    data[2 * j - 1] = pa[0];
    data[2 * j] = pa[1];
    data[2 * (kM - j) - 1] = pb[0];
    data[2 * (kM - j)] = pb[1];
}

}  // namespace

KV_AVX2 void ForwardJoinSplitRotate(double* data, const double* join, const double* split) {
    double* first = data;
    double* second = data + 2 * kBlock;
    // Index 0: bin 0 gives the edge bins, bin 1024 the middle one; both are
    // stored last, over values the loop still reads.
    const Complex z0{first[0] + second[0], first[1] + second[1]};
    const Complex mid{first[0] - second[0], first[1] - second[1]};

    // Step k (odd) joins indices k, k + 1 and j = 1023 - k, j + 1. The stores
    // of bins at j shift by one double onto index j - 1, so the next step's
    // values there are loaded ahead.
    V eNext = Load(first + 2 * (kBlock - 2));
    V oNext = Load(second + 2 * (kBlock - 2));
    int32_t k = 1;
    for (; k + 1 < kHalf - 1; k += 2) {
        const int32_t j = kBlock - 1 - k;
        const V e = Load(first + 2 * k);
        const V t = Mul<false>(Load(second + 2 * k), Split(Load(join + 2 * k)));
        const V em = eNext;
        const V tm = Mul<false>(oNext, MinusI(Split(Load(join + 2 * (j - kHalf)))));
        eNext = Load(first + 2 * (j - 2));
        oNext = Load(second + 2 * (j - 2));
        const V low = _mm256_add_pd(e, t);      // bins k, k + 1
        const V high = _mm256_sub_pd(e, t);     // bins 1024 + k, 1025 + k
        const V lowM = _mm256_add_pd(em, tm);   // bins j, j + 1
        const V highM = _mm256_sub_pd(em, tm);  // bins 2047 - k, 2048 - k
        SplitStore(data, k, low, SwapHalves(highM), Split(Load(split + 2 * k)));
        SplitStore(data, j, lowM, SwapHalves(high), Split(Load(split + 2 * j)));
    }

    // Indices 511 to 513 remain: 511 in place, 512 and 513 in eNext, oNext.
    alignas(32) double e[6];
    alignas(32) double o[6];
    e[0] = first[2 * (kHalf - 1)];
    e[1] = first[2 * (kHalf - 1) + 1];
    o[0] = second[2 * (kHalf - 1)];
    o[1] = second[2 * (kHalf - 1) + 1];
    Store(e + 2, eNext);
    Store(o + 2, oNext);
    Complex low[3], high[3];
    for (int32_t q = 0; q < 3; ++q) {
        const int32_t index = kHalf - 1 + q;
        const double* w = join + 2 * (index < kHalf ? index : index - kHalf);
        const Complex factor = index < kHalf ? Complex{w[0], w[1]} : Complex{w[1], -w[0]};
        const Complex t = Twiddled({o[2 * q], o[2 * q + 1]}, factor);
        low[q] = {e[2 * q] + t.re, e[2 * q + 1] + t.im};
        high[q] = {e[2 * q] - t.re, e[2 * q + 1] - t.im};
    }
    // Bin 511 + q pairs with 1537 - q, the upper output of index 513 - q.
    for (int32_t q = 0; q < 3; ++q) SplitOne(data, kHalf - 1 + q, low[q], high[2 - q], split);

    data[kM - 1] = mid.re;  // middle bin: conj Z[M/2]
    data[kM] = -mid.im;
    data[0] = z0.re + z0.im;
    data[2 * kM - 1] = z0.re - z0.im;
}

}  // namespace kestrivox::fft::avx2

#else  // no x86: the baseline steps serve alone

namespace kestrivox::fft::avx2 {
void ForwardJoinSplitRotate(double*, const double*, const double*) {}
}  // namespace kestrivox::fft::avx2

#endif
