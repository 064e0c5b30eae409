// The forward transforms of orders 7 and 8 on the vector path. The complex
// transform of z[n] = x[2n] + i x[2n+1] (M = 64 or 128 points) splits by
// decimation in time: the values of z at n = r mod R (R = 2 or 4 residues) go
// through one 32-point kernel each, F_r, and one pass joins them,
// Z[k + 32q] = sum over r of (-i)^(rq) w^(rk) F_r[k] with w = e^(-2 pi i / M);
// then the split into the packed spectrum. The twiddles are the radix-4
// table's (triple k holds w^k, w^2k, w^3k; at M = 64, w^(k + 16) = -i w^k
// exactly). Measured about 10 % faster than the radix-4 stages with the fused
// bit reversal at these orders, in and out of place. (The same split in
// frequency for the inverse at order 7 was as much faster but 2-3 % less
// accurate; that inverse splits its spectrum by decimation in time instead,
// avx2/real_inverse128.cpp.)
#include "fft/avx2/joined_kernels.h"

#if defined(__x86_64__)

#include "fft/avx2/complex_pairs.h"
#include "fft/avx2/stages.h"

// As in small/kernels.cpp: the kernels' vectors never cross a call.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "fft/small/kernel_bodies.h"

namespace kestrivox::fft::avx2 {
namespace {

constexpr int32_t kKernel = 32;  // complex values of each kernel

// Entry r of the table triple of k and of k + 1, side by side.
KV_AVX2 inline V TwiddlePair(const double* radix4, int32_t k, int32_t r) {
    return Load2(radix4 + 6 * k + 2 * r, radix4 + 6 * k + 6 + 2 * r);
}

// One output pair, times `scale` (1/N or 1/sqrt N) when the transform is
// scaled: a pass of its own as at the larger orders, so 1/N gives exact
// multiples.
template <bool kScaled>
KV_AVX2 inline void StoreScaled(double* p, V v, V scale) {
    Store(p, kScaled ? _mm256_mul_pd(v, scale) : v);
}

// M = 64: Z[k] = F0[k] + w^k F1[k], Z[k + 32] = F0[k] - w^k F1[k], for the pair at k.
template <bool kScaled>
KV_AVX2 inline void JoinTwo(const double* kernels, double* z, int32_t k, Twiddle w, V scale) {
    const V e = Load(kernels + 2 * k);
    const V t = Mul<false>(Load(kernels + 2 * (kKernel + k)), w);
    StoreScaled<kScaled>(z + 2 * k, _mm256_add_pd(e, t), scale);
    StoreScaled<kScaled>(z + 2 * (kKernel + k), _mm256_sub_pd(e, t), scale);
}

// M = 128: the radix-4 butterfly of y_r = w^(rk) F_r[k], for the pair at k.
// Butterfly4 takes its inputs in bit-reversed order (y0, y2, y1, y3).
template <bool kScaled>
KV_AVX2 inline void JoinFour(const double* kernels, double* z, int32_t k, const double* radix4, V scale) {
    const V y0 = Load(kernels + 2 * k);
    const V y1 = Mul<false>(Load(kernels + 2 * (kKernel + k)), Split(TwiddlePair(radix4, k, 0)));
    const V y2 = Mul<false>(Load(kernels + 2 * (2 * kKernel + k)), Split(TwiddlePair(radix4, k, 1)));
    const V y3 = Mul<false>(Load(kernels + 2 * (3 * kKernel + k)), Split(TwiddlePair(radix4, k, 2)));
    V o0, o1, o2, o3;
    Butterfly4<false>(y0, y2, y1, y3, o0, o1, o2, o3);
    StoreScaled<kScaled>(z + 2 * k, o0, scale);
    StoreScaled<kScaled>(z + 2 * (kKernel + k), o1, scale);
    StoreScaled<kScaled>(z + 2 * (2 * kKernel + k), o2, scale);
    StoreScaled<kScaled>(z + 2 * (3 * kKernel + k), o3, scale);
}

template <int32_t kResidues, bool kScaled>
KV_AVX2 void Join(const double* kernels, double* z, const double* radix4, double scale) {
    const V s = _mm256_set1_pd(scale);
    if constexpr (kResidues == 2) {
        for (int32_t k = 0; k < kKernel / 2; k += 2) {
            const Twiddle w = Split(TwiddlePair(radix4, k, 0));
            JoinTwo<kScaled>(kernels, z, k, w, s);
            JoinTwo<kScaled>(kernels, z, k + kKernel / 2, MinusI(w), s);
        }
    } else {
        for (int32_t k = 0; k < kKernel; k += 2) JoinFour<kScaled>(kernels, z, k, radix4, s);
    }
}

// Kernel r's input: z at n = r mod R, 32 values from kernels + 64 r.
template <int32_t kResidues>
KV_AVX2 void Deinterleave(const double* src, double* kernels) {
    for (int32_t j = 0; j < kKernel; j += 2) {
        // Values z[R j .. R j + R - 1] and z[R (j + 1) ..]: R complex values each.
        const double* at = src + 2 * kResidues * j;
        for (int32_t r = 0; r < kResidues; r += 2) {
            const V a = Load(at + 2 * r);                  // z[R j + r], z[R j + r + 1]
            const V b = Load(at + 2 * kResidues + 2 * r);  // the same of j + 1
            Store(kernels + 2 * (r * kKernel + j), _mm256_permute2f128_pd(a, b, 0x20));
            Store(kernels + 2 * ((r + 1) * kKernel + j), _mm256_permute2f128_pd(a, b, 0x31));
        }
    }
}

template <int32_t kResidues>
KV_AVX2 void ForwardResidues(const double* src, double* dst, const RealFftSpec* spec) {
    alignas(64) double kernels[2 * kResidues * kKernel];
    Deinterleave<kResidues>(src, kernels);
    for (int32_t r = 0; r < kResidues; ++r) ComplexForward32Avx(kernels + 2 * kKernel * r, kernels + 2 * kKernel * r);
    if (spec->scaleForward == 1) {
        Join<kResidues, true>(kernels, dst, spec->radix4Twiddles, spec->scale);
    } else {
        Join<kResidues, false>(kernels, dst, spec->radix4Twiddles, 1.0);
    }
    ForwardSplitRotate(dst, kResidues * kKernel, spec->forwardSplit);
}

}  // namespace

KV_AVX2 void ForwardJoined(const double* src, double* dst, const RealFftSpec* spec) {
    if (spec->order == 7) {
        ForwardResidues<2>(src, dst, spec);
    } else {
        ForwardResidues<4>(src, dst, spec);
    }
}

}  // namespace kestrivox::fft::avx2

#endif
