// Internal: four adjacent columns of one row (two registers) and the column
// kernel's butterflies on them, for the column passes of the level
// decompositions. Include only from x86 sources.
#ifndef KESTRIVOX_FFT_AVX2_COLUMN_QUAD_H
#define KESTRIVOX_FFT_AVX2_COLUMN_QUAD_H

#include "fft/avx2/complex_pairs.h"

// The butterflies are inlined even into large loops, where a call would spill both halves.
#define KV_QUAD_INLINE __attribute__((always_inline)) inline

namespace kestrivox::fft::avx2 {
namespace {

// Four adjacent columns of one row: two registers.
struct Quad {
    V lo, hi;
};

KV_AVX2 inline Quad LoadQuad(const double* p) { return {Load(p), Load(p + 4)}; }
KV_AVX2 inline void StoreQuad(double* p, Quad q) {
    Store(p, q.lo);
    Store(p + 4, q.hi);
}

// The same factor on all four columns (a kernel twiddle), read as a pair (re, im).
KV_AVX2 inline Twiddle Broadcast(const double* w) { return {_mm256_broadcast_sd(w), _mm256_broadcast_sd(w + 1)}; }

template <bool kInverse>
KV_AVX2 KV_QUAD_INLINE Quad MulQuad(Quad x, Twiddle w) {
    return {Mul<kInverse>(x.lo, w), Mul<kInverse>(x.hi, w)};
}

// Row r of a column group times its four level twiddles (8 doubles from t).
template <bool kInverse>
KV_AVX2 KV_QUAD_INLINE Quad LoadTwiddled(const double* row, const double* t) {
    return {Mul<kInverse>(Load(row), Split(Load(t))), Mul<kInverse>(Load(row + 4), Split(Load(t + 4)))};
}

template <bool kInverse>
KV_AVX2 KV_QUAD_INLINE void Butterfly4Quad(Quad y0, Quad y1, Quad y2, Quad y3, Quad& o0, Quad& o1, Quad& o2, Quad& o3) {
    Butterfly4<kInverse>(y0.lo, y1.lo, y2.lo, y3.lo, o0.lo, o1.lo, o2.lo, o3.lo);
    Butterfly4<kInverse>(y0.hi, y1.hi, y2.hi, y3.hi, o0.hi, o1.hi, o2.hi, o3.hi);
}

// [p + x, p - x] of two quads.
KV_AVX2 KV_QUAD_INLINE void SumDiffQuad(Quad p, Quad x, Quad& sum, Quad& diff) {
    sum = {_mm256_add_pd(p.lo, x.lo), _mm256_add_pd(p.hi, x.hi)};
    diff = {_mm256_sub_pd(p.lo, x.lo), _mm256_sub_pd(p.hi, x.hi)};
}

}  // namespace
}  // namespace kestrivox::fft::avx2

#endif  // KESTRIVOX_FFT_AVX2_COLUMN_QUAD_H
