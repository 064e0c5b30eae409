// Four inverse transforms of filter x spectrum products side by side, lane j
// of every register holding microphone j. The work area holds complex value p
// of all four transforms in one 64-byte entry: four real parts, then four
// imaginary parts. Every step below is the scalar algorithm with double
// replaced by a register of four, so the butterflies need no shuffles:
//   1. product and merge, each result stored at its bit-reversed place;
//   2. the radix-4 stages up to a quarter of M, one quarter at a time (it
//      stays in the first-level cache);
//   3. the last stage, which forms only the upper half of the outputs (or all
//      of them), scales them and transposes 4 x 4 blocks into the four results.
#include "fft/batched_inverse.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>

#include "fft/avx2/complex_pairs.h"

namespace kestrivox::fft::avx2 {
namespace {

// Complex value p of the four lanes.
struct Lanes {
    V re, im;
};

KV_AVX2 inline Lanes LoadLanes(const double* batch, int32_t p) {
    return {_mm256_load_pd(batch + 8 * p), _mm256_load_pd(batch + 8 * p + 4)};
}
KV_AVX2 inline void StoreLanes(double* batch, int32_t p, Lanes z) {
    _mm256_store_pd(batch + 8 * p, z.re);
    _mm256_store_pd(batch + 8 * p + 4, z.im);
}

// Rows r0..r3 become the columns: r_j[i] <- old r_i[j].
KV_AVX2 inline void Transpose4(V& r0, V& r1, V& r2, V& r3) {
    const V t0 = _mm256_unpacklo_pd(r0, r1);
    const V t1 = _mm256_unpackhi_pd(r0, r1);
    const V t2 = _mm256_unpacklo_pd(r2, r3);
    const V t3 = _mm256_unpackhi_pd(r2, r3);
    r0 = _mm256_permute2f128_pd(t0, t2, 0x20);
    r1 = _mm256_permute2f128_pd(t1, t3, 0x20);
    r2 = _mm256_permute2f128_pd(t0, t2, 0x31);
    r3 = _mm256_permute2f128_pd(t1, t3, 0x31);
}

KV_AVX2 inline V Add(V x, V y) { return _mm256_add_pd(x, y); }
KV_AVX2 inline V Sub(V x, V y) { return _mm256_sub_pd(x, y); }
KV_AVX2 inline V Mul(V x, V y) { return _mm256_mul_pd(x, y); }
KV_AVX2 inline V Splat(const double* p) { return _mm256_broadcast_sd(p); }

// (R + iI)(br + i bi), the packed product of one bin.
KV_AVX2 inline Lanes Product(V R, V I, V br, V bi) {
    return {_mm256_fmsub_pd(R, br, Mul(I, bi)), _mm256_fmadd_pd(R, bi, Mul(I, br))};
}

// z x conj(fr + i fi)
KV_AVX2 inline Lanes MulConj(Lanes z, V fr, V fi) {
    return {_mm256_fmadd_pd(z.re, fr, Mul(z.im, fi)), _mm256_fmsub_pd(z.im, fr, Mul(z.re, fi))};
}

// Merge of bins k and M - k (A = X[k], B = X[M - k], w = (cos, -sin) of 2 pi k / N):
// S = A.re + B.re, D = A.re - B.re, T = A.im + B.im, U = A.im - B.im,
// H = w.im D - w.re T, E = w.re D + w.im T; Z'[k] = (S + H, U + E), Z'[M - k] = (S - H, E - U).
KV_AVX2 inline void Merge(Lanes A, Lanes B, V wr, V wi, Lanes& low, Lanes& high) {
    const V S = Add(A.re, B.re);
    const V D = Sub(A.re, B.re);
    const V T = Add(A.im, B.im);
    const V U = Sub(A.im, B.im);
    const V H = _mm256_fmsub_pd(wi, D, Mul(wr, T));
    const V E = _mm256_fmadd_pd(wr, D, Mul(wi, T));
    low = {Add(S, H), Add(U, E)};
    high = {Sub(S, H), Sub(E, U)};
}

// Inverse radix-4 butterfly: Q0 = (y0 + y1) + (y2 + y3), Q2 = (y0 + y1) - (y2 + y3),
// Q1 = (y0 - y1) + i (y2 - y3), Q3 = (y0 - y1) - i (y2 - y3).
KV_AVX2 inline void Butterfly(Lanes y0, Lanes y1, Lanes y2, Lanes y3, Lanes& q0, Lanes& q1, Lanes& q2, Lanes& q3) {
    const Lanes a{Add(y0.re, y1.re), Add(y0.im, y1.im)};
    const Lanes b{Sub(y0.re, y1.re), Sub(y0.im, y1.im)};
    const Lanes c{Add(y2.re, y3.re), Add(y2.im, y3.im)};
    const Lanes d{Sub(y2.re, y3.re), Sub(y2.im, y3.im)};
    q0 = {Add(a.re, c.re), Add(a.im, c.im)};
    q2 = {Sub(a.re, c.re), Sub(a.im, c.im)};
    q1 = {Sub(b.re, d.im), Add(b.im, d.re)};
    q3 = {Add(b.re, d.im), Sub(b.im, d.re)};
}

// Reversal of the low `bits` bits (bits <= 16).
constexpr std::array<uint8_t, 256> kReversedBytes = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1) << (7 - b);
        t[static_cast<size_t>(i)] = static_cast<uint8_t>(r);
    }
    return t;
}();
inline int32_t Reversed(int32_t k, int32_t bits) {
    const uint32_t r = (uint32_t{kReversedBytes[static_cast<uint32_t>(k) & 255u]} << 8) |
                       kReversedBytes[(static_cast<uint32_t>(k) >> 8) & 255u];
    return static_cast<int32_t>(r >> (16 - bits));
}

// Bins k and k + 1 of the four filters: R_k, I_k, R_k+1, I_k+1 across lanes.
KV_AVX2 inline void LoadBinPair(const double* const a[4], int32_t k, V& Rk, V& Ik, V& Rk1, V& Ik1) {
    const int32_t at = 2 * k - 1;
    Rk = _mm256_loadu_pd(a[0] + at);
    Ik = _mm256_loadu_pd(a[1] + at);
    Rk1 = _mm256_loadu_pd(a[2] + at);
    Ik1 = _mm256_loadu_pd(a[3] + at);
    Transpose4(Rk, Ik, Rk1, Ik1);
}

// Bin k of the transforms' input: a[j] x b with a product, a[j] itself without.
template <bool kProduct>
KV_AVX2 inline Lanes BinProduct(V R, V I, const double* b, int32_t k) {
    if constexpr (kProduct) {
        return Product(R, I, Splat(b + 2 * k - 1), Splat(b + 2 * k));
    } else {
        (void)b, (void)k;
        return {R, I};
    }
}

// Step 1: Z' of every lane, value k at place rev(k).
template <bool kProduct>
KV_AVX2 void ProductMerge(const double* const a[4], const double* b, int32_t M, int32_t bits, const double* merge,
                          double* batch) {
    const int32_t N = 2 * M;
    // Edge bins: Z'[0] = (R0 + R(N/2), R0 - R(N/2)).
    V r0 = _mm256_set_pd(a[3][0], a[2][0], a[1][0], a[0][0]);
    V rn = _mm256_set_pd(a[3][N - 1], a[2][N - 1], a[1][N - 1], a[0][N - 1]);
    if constexpr (kProduct) {
        r0 = Mul(r0, Splat(b));
        rn = Mul(rn, Splat(b + N - 1));
    }
    StoreLanes(batch, 0, {Add(r0, rn), Sub(r0, rn)});

    const int32_t middle = M / 2;
    for (int32_t k = 1; k + 1 < middle; k += 2) {
        V Rk, Ik, Rk1, Ik1, Rm1, Im1, Rm, Im;
        LoadBinPair(a, k, Rk, Ik, Rk1, Ik1);
        LoadBinPair(a, M - k - 1, Rm1, Im1, Rm, Im);  // bins M - k - 1 and M - k
        const Lanes xk = BinProduct<kProduct>(Rk, Ik, b, k);
        const Lanes xk1 = BinProduct<kProduct>(Rk1, Ik1, b, k + 1);
        const Lanes xm = BinProduct<kProduct>(Rm, Im, b, M - k);
        const Lanes xm1 = BinProduct<kProduct>(Rm1, Im1, b, M - k - 1);
        Lanes low, high;
        Merge(xk, xm, Splat(merge + 2 * k), Splat(merge + 2 * k + 1), low, high);
        StoreLanes(batch, Reversed(k, bits), low);
        StoreLanes(batch, Reversed(M - k, bits), high);
        Merge(xk1, xm1, Splat(merge + 2 * k + 2), Splat(merge + 2 * k + 3), low, high);
        StoreLanes(batch, Reversed(k + 1, bits), low);
        StoreLanes(batch, Reversed(M - k - 1, bits), high);
    }
    // Bin M/2 - 1 with its mirror M/2 + 1, and the middle bin: Z'[M/2] = 2 conj X[M/2].
    {
        const int32_t k = middle - 1;
        V Rk, Ik, Rmid, Imid, Rmid2, Imid2, Rm, Im;
        LoadBinPair(a, k, Rk, Ik, Rmid, Imid);
        LoadBinPair(a, middle, Rmid2, Imid2, Rm, Im);
        const Lanes xk = BinProduct<kProduct>(Rk, Ik, b, k);
        const Lanes xm = BinProduct<kProduct>(Rm, Im, b, M - k);
        const Lanes xmid = BinProduct<kProduct>(Rmid, Imid, b, middle);
        Lanes low, high;
        Merge(xk, xm, Splat(merge + 2 * k), Splat(merge + 2 * k + 1), low, high);
        StoreLanes(batch, Reversed(k, bits), low);
        StoreLanes(batch, Reversed(M - k, bits), high);
        const V two = _mm256_set1_pd(2.0);
        StoreLanes(batch, Reversed(middle, bits), {Mul(two, xmid.re), Mul(_mm256_set1_pd(-2.0), xmid.im)});
    }
}

// One radix-4 stage of span L on the groups in [first, first + count): for k
// in a quarter of L, f1, f2, f3 = conj of the table triple at k M / L;
// y1 = f2 Q1[k], y2 = f1 Q2[k], y3 = f3 Q3[k].
KV_AVX2 void Stage(double* batch, int32_t first, int32_t count, int32_t span, int32_t M, const double* twiddles) {
    const int32_t quarter = span / 4;
    for (int32_t g = first; g < first + count; g += span) {
        Lanes q0, q1, q2, q3;
        Butterfly(LoadLanes(batch, g), LoadLanes(batch, g + quarter), LoadLanes(batch, g + 2 * quarter),
                  LoadLanes(batch, g + 3 * quarter), q0, q1, q2, q3);
        StoreLanes(batch, g, q0);
        StoreLanes(batch, g + quarter, q1);
        StoreLanes(batch, g + 2 * quarter, q2);
        StoreLanes(batch, g + 3 * quarter, q3);
    }
    const int32_t stride = M / span;
    for (int32_t k = 1; k < quarter; ++k) {
        const double* t = twiddles + 6 * k * stride;
        const V f1r = Splat(t), f1i = Splat(t + 1);
        const V f2r = Splat(t + 2), f2i = Splat(t + 3);
        const V f3r = Splat(t + 4), f3i = Splat(t + 5);
        for (int32_t g = first + k; g < first + count; g += span) {
            const Lanes y0 = LoadLanes(batch, g);
            const Lanes y1 = MulConj(LoadLanes(batch, g + quarter), f2r, f2i);
            const Lanes y2 = MulConj(LoadLanes(batch, g + 2 * quarter), f1r, f1i);
            const Lanes y3 = MulConj(LoadLanes(batch, g + 3 * quarter), f3r, f3i);
            Lanes q0, q1, q2, q3;
            Butterfly(y0, y1, y2, y3, q0, q1, q2, q3);
            StoreLanes(batch, g, q0);
            StoreLanes(batch, g + quarter, q1);
            StoreLanes(batch, g + 2 * quarter, q2);
            StoreLanes(batch, g + 3 * quarter, q3);
        }
    }
}

// The last stage's outputs Q2[k] = (y0 + y1) - (y2 + y3) and
// Q3[k] = (y0 - y1) - i (y2 - y3) of value k, scaled.
KV_AVX2 inline void LastStageUpper(const double* batch, int32_t k, int32_t quarter, const double* twiddles, V scale,
                                   Lanes& q2, Lanes& q3) {
    const double* t = twiddles + 6 * k;
    Lanes y0 = LoadLanes(batch, k);
    Lanes y1 = LoadLanes(batch, k + quarter);
    Lanes y2 = LoadLanes(batch, k + 2 * quarter);
    Lanes y3 = LoadLanes(batch, k + 3 * quarter);
    if (k != 0) {
        y1 = MulConj(y1, Splat(t + 2), Splat(t + 3));
        y2 = MulConj(y2, Splat(t), Splat(t + 1));
        y3 = MulConj(y3, Splat(t + 4), Splat(t + 5));
    }
    const Lanes a{Add(y0.re, y1.re), Add(y0.im, y1.im)};
    const Lanes b{Sub(y0.re, y1.re), Sub(y0.im, y1.im)};
    const Lanes c{Add(y2.re, y3.re), Add(y2.im, y3.im)};
    const Lanes d{Sub(y2.re, y3.re), Sub(y2.im, y3.im)};
    q2 = {Mul(Sub(a.re, c.re), scale), Mul(Sub(a.im, c.im), scale)};
    q3 = {Mul(Add(b.re, d.im), scale), Mul(Sub(b.im, d.re), scale)};
}

// Values k and k + 1 of the four lanes, transposed into each lane's output:
// upper[j][2 (k - 0) .. 2 k + 3] = re_k, im_k, re_k+1, im_k+1 of lane j.
KV_AVX2 inline void StoreTransposed(double* const upper[4], int32_t at, Lanes zk, Lanes zk1) {
    V r0 = zk.re, r1 = zk.im, r2 = zk1.re, r3 = zk1.im;
    Transpose4(r0, r1, r2, r3);
    _mm256_storeu_pd(upper[0] + at, r0);
    _mm256_storeu_pd(upper[1] + at, r1);
    _mm256_storeu_pd(upper[2] + at, r2);
    _mm256_storeu_pd(upper[3] + at, r3);
}

// All four outputs of the last stage for value k, scaled: Q0 = (y0 + y1) + (y2 + y3),
// Q1 = (y0 - y1) + i (y2 - y3), Q2 = (y0 + y1) - (y2 + y3), Q3 = (y0 - y1) - i (y2 - y3).
KV_AVX2 inline void LastStageWhole(const double* batch, int32_t k, int32_t quarter, const double* twiddles, V scale,
                                   Lanes q[4]) {
    const double* t = twiddles + 6 * k;
    Lanes y1 = LoadLanes(batch, k + quarter);
    Lanes y2 = LoadLanes(batch, k + 2 * quarter);
    Lanes y3 = LoadLanes(batch, k + 3 * quarter);
    if (k != 0) {
        y1 = MulConj(y1, Splat(t + 2), Splat(t + 3));
        y2 = MulConj(y2, Splat(t), Splat(t + 1));
        y3 = MulConj(y3, Splat(t + 4), Splat(t + 5));
    }
    Butterfly(LoadLanes(batch, k), y1, y2, y3, q[0], q[1], q[2], q[3]);
    for (int j = 0; j < 4; ++j) q[j] = {Mul(q[j].re, scale), Mul(q[j].im, scale)};
}

// The whole driver: step 1, the middle stages, and the last stage into
// `out` (the kept halves, or the whole results).
template <bool kProduct, bool kWhole>
KV_AVX2 void InverseLanes(const double* const a[4], const double* b, double* const out[4], const RealFftSpec* spec,
                          double scale, double* batch) {
    const int32_t order = spec->order;
    const int32_t M = int32_t{1} << (order - 1);
    const int32_t bits = order - 1;
    const double* twiddles = spec->radix4Twiddles;
    ProductMerge<kProduct>(a, b, M, bits, spec->inverseMerge, batch);

    // Every stage below the last, one quarter of the values at a time.
    const int32_t quarter = M / 4;
    for (int32_t first = 0; first < M; first += quarter) {
        for (int32_t span = 4; span <= quarter; span *= 4) Stage(batch, first, quarter, span, M, twiddles);
    }

    // The last stage: complex value n of a result is its output pair 2n,
    // 2n + 1; the kept half starts at n = M/2.
    const V s = _mm256_set1_pd(scale);
    for (int32_t k = 0; k < quarter; k += 2) {
        if constexpr (kWhole) {
            Lanes qk[4], qk1[4];
            LastStageWhole(batch, k, quarter, twiddles, s, qk);
            LastStageWhole(batch, k + 1, quarter, twiddles, s, qk1);
            for (int32_t j = 0; j < 4; ++j) StoreTransposed(out, 2 * (j * quarter + k), qk[j], qk1[j]);
        } else {
            Lanes q2k, q3k, q2k1, q3k1;
            LastStageUpper(batch, k, quarter, twiddles, s, q2k, q3k);
            LastStageUpper(batch, k + 1, quarter, twiddles, s, q2k1, q3k1);
            StoreTransposed(out, 2 * k, q2k, q2k1);
            StoreTransposed(out, 2 * (quarter + k), q3k, q3k1);
        }
    }
}

}  // namespace

KV_AVX2 void ProductInverseUpperHalves4(const double* const a[4], const double* b, double* const upper[4],
                                        const RealFftSpec* spec, double scale, double* batch) {
    InverseLanes<true, false>(a, b, upper, spec, scale, batch);
}

KV_AVX2 void InverseWhole4(const double* const src[4], double* const dst[4], const RealFftSpec* spec, double scale,
                           double* batch) {
    InverseLanes<false, true>(src, nullptr, dst, spec, scale, batch);
}

}  // namespace kestrivox::fft::avx2

#endif
