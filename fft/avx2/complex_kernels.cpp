// AVX2/FMA versions of the hot stages: two complex values per register, the
// first two kernel stages fused into one pass over groups of 16 (or 8) values,
// later radix-4 stages vectorised over pairs of k. Every function here carries
// the avx2,fma target itself, so nothing of it leaks into baseline code.
#include "fft/avx2/stages.h"

#if defined(__x86_64__) || defined(__i386__)

#include "fft/avx2/complex_pairs.h"
#include "fft/avx2/reversed_counter.h"

namespace kestrivox::fft::avx2 {

namespace {

// [x.lo + x.hi, x.lo - x.hi]
KV_AVX2 inline V SumDiffHalves(V x) { return _mm256_fmadd_pd(x, _mm256_set_pd(-1.0, -1.0, 1.0, 1.0), SwapHalves(x)); }

// Factors of the fused first pass, read from a kernel table built for `size`.
struct FirstPassFactors {
    Twiddle low[4];   // [1, W16^2k] on the lanes holding Q0, Q1 (radix 16) or [1, W8^k] (radix 8)
    Twiddle high[4];  // [W16^k, W16^3k] on the lanes holding Q2, Q3 (radix 16)
};

// Column 0 needs no factors (all are 1); only columns 1 to 3 are read.
KV_AVX2 inline FirstPassFactors MakeFactors(const double* table, int32_t size, bool radix16) {
    FirstPassFactors f;
    const Twiddle one{Ones(), _mm256_setzero_pd()};
    f.low[0] = one;
    f.high[0] = one;
    static const double kOne[2] = {1.0, -0.0};
    if (radix16) {
        const int32_t step = size / 16;
        for (int32_t k = 1; k < 4; ++k) {
            const double* e = table + 6 * (k * step);
            f.low[k] = Split(Load2(kOne, e + 2));
            f.high[k] = Split(Load2(e, e + 4));
        }
    } else {
        // W8^k for k = 1 .. 3: W8, -i, W8^3 = (-c, s) with W8 = (c, s) from entry size / 8.
        const double* w8 = table + 6 * (size / 8);
        const double minusI[2] = {0.0, -1.0};
        const double w83[2] = {-w8[0], w8[1]};
        f.low[1] = Split(Load2(kOne, w8));
        f.low[2] = Split(Load2(kOne, minusI));
        f.low[3] = Split(Load2(kOne, w83));
        f.high[1] = f.low[1];
        f.high[2] = f.low[2];
        f.high[3] = f.low[3];
    }
    return f;
}

// Span 16, column k of a group: lo = [Q0[k], Q1[k]], hi = [Q2[k], Q3[k]] after
// span 4; gives plus = [out k, out 4 + k] and minus = [out 8 + k, out 12 + k].
template <bool kInverse, int K>
KV_AVX2 inline void Span16Column(V lo, V hi, const FirstPassFactors& f, V& plus, V& minus) {
    if constexpr (K != 0) {
        lo = Mul<kInverse>(lo, f.low[K]);   // [y0, y1 = W16^2k Q1]
        hi = Mul<kInverse>(hi, f.high[K]);  // [y2 = W16^k Q2, y3 = W16^3k Q3]
    }
    // Rotation of the upper lane by -+i: (d.im, -d.re) forward, (-d.im, d.re) inverse.
    const V rotSign = kInverse ? _mm256_set_pd(0.0, -0.0, 0.0, 0.0) : _mm256_set_pd(-0.0, 0.0, 0.0, 0.0);
    const V ab = SumDiffHalves(lo);                                                  // [a, b]
    const V cd = _mm256_xor_pd(_mm256_permute_pd(SumDiffHalves(hi), 0x6), rotSign);  // [c, -+i d]
    plus = _mm256_add_pd(ab, cd);
    minus = _mm256_sub_pd(ab, cd);
}

// [u.lo, v.lo] to p, [u.hi, v.hi] to p + 8 (complex values k, k + 1 and 4 + k, 5 + k).
KV_AVX2 inline void StoreColumnPair(double* p, V u, V v) {
    Store(p, _mm256_permute2f128_pd(u, v, 0x20));
    Store(p + 8, _mm256_permute2f128_pd(u, v, 0x31));
}

// Spans 4 and 16 on one group of 16 values: in(j) gives the place of input j;
// the outputs go to out in order, in whole vectors (columns k and k + 1 meet
// by lane swaps), so the next stage's loads find whole stores to read.
template <bool kInverse, typename In>
KV_AVX2 inline void Radix16Group(In in, double* out, const FirstPassFactors& f) {
    V x0, x1, x2, x3, y0, y1, y2, y3;
    Butterfly4<kInverse>(Load2(in(0), in(4)), Load2(in(1), in(5)), Load2(in(2), in(6)), Load2(in(3), in(7)), x0, x1, x2,
                         x3);
    Butterfly4<kInverse>(Load2(in(8), in(12)), Load2(in(9), in(13)), Load2(in(10), in(14)), Load2(in(11), in(15)), y0,
                         y1, y2, y3);
    V p0, m0, p1, m1, p2, m2, p3, m3;
    Span16Column<kInverse, 0>(x0, y0, f, p0, m0);
    Span16Column<kInverse, 1>(x1, y1, f, p1, m1);
    StoreColumnPair(out, p0, p1);
    StoreColumnPair(out + 16, m0, m1);
    Span16Column<kInverse, 2>(x2, y2, f, p2, m2);
    Span16Column<kInverse, 3>(x3, y3, f, p3, m3);
    StoreColumnPair(out + 4, p2, p3);
    StoreColumnPair(out + 20, m2, m3);
}

// Radix-2 span 8, column k: pq = [P[k], Q[k]] after span 4; t = W8^k Q[k];
// gives [out k, out 4 + k] = [P + t, P - t].
template <bool kInverse, int K>
KV_AVX2 inline V Span8Column(V pq, const FirstPassFactors& f) {
    if constexpr (K != 0) pq = Mul<kInverse>(pq, f.low[K]);
    return SumDiffHalves(pq);
}

// Span 4 and the radix-2 span 8 on one group of 8 values, outputs in order at out.
template <bool kInverse, typename In>
KV_AVX2 inline void Radix8Group(In in, double* out, const FirstPassFactors& f) {
    V x0, x1, x2, x3;
    Butterfly4<kInverse>(Load2(in(0), in(4)), Load2(in(1), in(5)), Load2(in(2), in(6)), Load2(in(3), in(7)), x0, x1, x2,
                         x3);
    StoreColumnPair(out, Span8Column<kInverse, 0>(x0, f), Span8Column<kInverse, 1>(x1, f));
    StoreColumnPair(out + 4, Span8Column<kInverse, 2>(x2, f), Span8Column<kInverse, 3>(x3, f));
}

// v a power of two (every length here is one): a single instruction, where
// a loop cost about 100 instructions per order-8 transform.
inline int32_t Log2(int64_t v) { return __builtin_ctzll(static_cast<unsigned long long>(v)); }

// The first pass of kernels of length `size` on each block of `size` values in `total`.
template <bool kInverse>
KV_AVX2 void FirstPassWith(double* data, int64_t total, int32_t size, const FirstPassFactors& f) {
    const bool radix16 = (Log2(size) % 2) == 0;
    const int32_t group = radix16 ? 16 : 8;
    for (int64_t g = 0; g < total; g += group) {
        double* p = data + 2 * g;
        auto at = [p](int j) { return p + 2 * j; };
        if (radix16) {
            Radix16Group<kInverse>(at, p, f);
        } else {
            Radix8Group<kInverse>(at, p, f);
        }
    }
}

template <bool kInverse>
KV_AVX2 void FirstPassInPlace(double* data, int64_t total, int32_t size, const double* table) {
    FirstPassWith<kInverse>(data, total, size, MakeFactors(table, size, (Log2(size) % 2) == 0));
}

// The twiddle triple of values k and k + 1 of a radix-4 stage (table
// entries w0 and w1), split for Mul.
struct TwiddleTriple {
    Twiddle f1, f2, f3;
};
KV_AVX2 inline TwiddleTriple LoadTriple(const double* w0, const double* w1) {
    return {Split(Load2(w0, w1)), Split(Load2(w0 + 2, w1 + 2)), Split(Load2(w0 + 4, w1 + 4))};
}

// The four outputs of a butterfly times the kernel's factor.
KV_AVX2 inline void ScaleOutputs(V scale, V& o0, V& o1, V& o2, V& o3) {
    o0 = _mm256_mul_pd(o0, scale);
    o1 = _mm256_mul_pd(o1, scale);
    o2 = _mm256_mul_pd(o2, scale);
    o3 = _mm256_mul_pd(o3, scale);
}

// Radix-4 stage of span L over `total` values, with the table of kernels of length
// `size`; vectorised over k, k + 1, twiddles loaded once per k pair. The scaled
// form multiplies its outputs by `factor` (the last stage of a scaled kernel).
// With `upper` set (the last stage of one kernel, total = L) only the outputs
// of the upper half are stored, there, and the lower half is left as it was.
template <bool kInverse, bool kScaled = false>
KV_AVX2 void Radix4Stage(double* data, int64_t total, int32_t size, int32_t L, const double* table, double factor = 1.0,
                         double* upper = nullptr) {
    const V scale = _mm256_set1_pd(factor);
    const int32_t quarter = L / 4;
    const int64_t stride = 6 * int64_t{size / L};
    for (int32_t k = 0; k < quarter; k += 2) {
        const double* w0 = table + stride * k;
        const auto [f1, f2, f3] = LoadTriple(w0, w0 + stride);
        for (int64_t g = 0; g < total; g += L) {
            double* q0 = data + 2 * (g + k);
            double* q1 = q0 + 2 * quarter;
            double* q2 = q1 + 2 * quarter;
            double* q3 = q2 + 2 * quarter;
            // y1 = f2 Q1[k]; y2 = f1 Q2[k]; y3 = f3 Q3[k]
            V o0, o1, o2, o3;
            Butterfly4<kInverse>(Load(q0), Mul<kInverse>(Load(q1), f2), Mul<kInverse>(Load(q2), f1),
                                 Mul<kInverse>(Load(q3), f3), o0, o1, o2, o3);
            if constexpr (kScaled) ScaleOutputs(scale, o0, o1, o2, o3);
            if (upper != nullptr) {
                Store(upper + 2 * k, o2);
                Store(upper + 2 * (quarter + k), o3);
                continue;
            }
            Store(q0, o0);
            Store(q1, o1);
            Store(q2, o2);
            Store(q3, o3);
        }
    }
}

// The radix-4 stages of spans L and 4L in one pass, the values kept in
// registers between them: in each group of 4L, column c (c < L/4) holds the
// 16 values c + (L/4) j, j = 4a + b; the stage of span L combines them over b
// for each a, the stage of span 4L over a for each b. Every value goes through
// the operations of two Radix4Stage passes, in the same order, so the results
// are the same bits; only the stores and loads between the stages are saved.
// kScaled, factor and upper as for Radix4Stage, applied to the second stage.
template <bool kInverse, bool kScaled = false>
KV_AVX2 void Radix4StagePair(double* data, int64_t total, int32_t size, int32_t L, const double* table,
                             double factor = 1.0, double* upper = nullptr) {
    const V scale = _mm256_set1_pd(factor);
    const int32_t quarter = L / 4;  // of the first stage; the second's quarter is L
    const int64_t span = 4 * int64_t{L};
    const int64_t stride1 = 6 * int64_t{size / L};
    const int64_t stride2 = stride1 / 4;
    for (int32_t c = 0; c < quarter; c += 2) {
        const double* w0 = table + stride1 * c;
        const auto [f1, f2, f3] = LoadTriple(w0, w0 + stride1);
        for (int64_t g = 0; g < total; g += span) {
            double* base = data + 2 * (g + c);
            V x[16];
            for (int a = 0; a < 4; ++a) {
                const double* p = base + 2 * int64_t{L} * a;
                Butterfly4<kInverse>(Load(p), Mul<kInverse>(Load(p + 2 * quarter), f2),
                                     Mul<kInverse>(Load(p + 4 * quarter), f1), Mul<kInverse>(Load(p + 6 * quarter), f3),
                                     x[4 * a], x[4 * a + 1], x[4 * a + 2], x[4 * a + 3]);
            }
            for (int b = 0; b < 4; ++b) {
                const int32_t k = c + quarter * b;
                const double* v0 = table + stride2 * k;
                const auto [e1, e2, e3] = LoadTriple(v0, v0 + stride2);
                V o0, o1, o2, o3;
                Butterfly4<kInverse>(x[b], Mul<kInverse>(x[4 + b], e2), Mul<kInverse>(x[8 + b], e1),
                                     Mul<kInverse>(x[12 + b], e3), o0, o1, o2, o3);
                if constexpr (kScaled) ScaleOutputs(scale, o0, o1, o2, o3);
                if (upper != nullptr) {
                    Store(upper + 2 * k, o2);
                    Store(upper + 2 * (int64_t{L} + k), o3);
                    continue;
                }
                double* q0 = base + 2 * quarter * b;
                Store(q0, o0);
                Store(q0 + 2 * int64_t{L}, o1);
                Store(q0 + 4 * int64_t{L}, o2);
                Store(q0 + 6 * int64_t{L}, o3);
            }
        }
    }
}

// Kernels from this length take their later stages two at a time (measured
// at 128: there the pair's spilled registers cost what the saved pass gains).
constexpr int32_t kPairedStagesMin = 256;

// The stage of span L, or with `paired` the stages of spans L and 4L; the one
// that ends the kernel (span `size`) applies the factor and the upper-half form.
template <bool kInverse>
KV_AVX2 void StageStep(double* data, int64_t total, int32_t size, int32_t L, bool paired, const double* table,
                       double factor, double* upper) {
    const bool last = (paired ? 4 * L : L) == size;
    double* out = last ? upper : nullptr;
    if (last && factor != 1.0) {
        paired ? Radix4StagePair<kInverse, true>(data, total, size, L, table, factor, out)
               : Radix4Stage<kInverse, true>(data, total, size, L, table, factor, out);
    } else {
        paired ? Radix4StagePair<kInverse>(data, total, size, L, table, 1.0, out)
               : Radix4Stage<kInverse>(data, total, size, L, table, 1.0, out);
    }
}

// The stages after the first pass: from kPairedStagesMin two at a time (an odd
// count starts with a single stage); a factor other than 1.0 is applied by the last one.
template <bool kInverse>
KV_AVX2 void Later(double* data, int64_t total, int32_t size, const double* table, double factor = 1.0,
                   double* upper = nullptr) {
    int32_t L = (Log2(size) % 2) == 0 ? 64 : 32;
    const bool oddCount = (Log2(size / L) / 2) % 2 == 0;  // stages L, 4L, ..., size
    if (size < kPairedStagesMin || oddCount) {
        StageStep<kInverse>(data, total, size, L, false, table, factor, upper);
        L *= 4;
    }
    const bool paired = size >= kPairedStagesMin;
    for (; L <= size; L *= paired ? 16 : 4) StageStep<kInverse>(data, total, size, L, paired, table, factor, upper);
}

template <bool kInverse>
KV_AVX2 void PermuteFirst(const double* src, double* dst, int32_t M, int32_t leaf, const double* leafTable) {
    const bool radix16 = (Log2(leaf) % 2) == 0;
    const FirstPassFactors f = MakeFactors(leafTable, leaf, radix16);
    const int32_t g = radix16 ? 4 : 3;
    const int32_t group = 1 << g;
    const int32_t bits = Log2(M) - g;
    const int64_t spread = M / group;  // rev(j) over m bits for j < group is rev_g(j) * M / group
    static constexpr int kRev16[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    static constexpr int kRev8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int* rev = radix16 ? kRev16 : kRev8;
    int64_t base = 0;  // rev(q) over `bits` bits, advanced by the reversed-carry increment
    const int64_t top = bits > 0 ? int64_t{1} << (bits - 1) : 0;
    for (int64_t q = 0; q < M / group; ++q) {
        const double* s = src + 2 * base;
        double* d = dst + 2 * group * q;
        auto in = [s, rev, spread](int j) { return s + 2 * rev[j] * spread; };
        if (radix16) {
            Radix16Group<kInverse>(in, d, f);
        } else {
            Radix8Group<kInverse>(in, d, f);
        }
        AdvanceReversed(base, top);
    }
}

// The first-pass factors with one value in both lanes, for two groups side by side.
struct PairFactors {
    Twiddle q1[4];  // W16^2k (radix 16) or W8^k (radix 8)
    Twiddle q2[4];  // W16^k
    Twiddle q3[4];  // W16^3k
};

KV_AVX2 inline Twiddle LowLanes(Twiddle w) {
    return {_mm256_permute2f128_pd(w.re, w.re, 0x00), _mm256_permute2f128_pd(w.im, w.im, 0x00)};
}
KV_AVX2 inline Twiddle HighLanes(Twiddle w) {
    return {_mm256_permute2f128_pd(w.re, w.re, 0x11), _mm256_permute2f128_pd(w.im, w.im, 0x11)};
}

KV_AVX2 inline PairFactors MakePairFactors(const FirstPassFactors& f) {
    PairFactors p;
    for (int k = 0; k < 4; ++k) {
        p.q1[k] = HighLanes(f.low[k]);
        p.q2[k] = LowLanes(f.high[k]);
        p.q3[k] = HighLanes(f.high[k]);
    }
    return p;
}

// Spans 4 and 16 on two groups at once, lane 0 of every vector from the
// first group and lane 1 from the second; v[j] holds input j of both. The
// same operations per lane as Radix16Group.
template <bool kInverse, typename Out>
KV_AVX2 inline void Radix16GroupPair(const V* v, Out out, const PairFactors& f) {
    V x[16];  // x[4t + k] = Q_t[k] after span 4
    for (int t = 0; t < 4; ++t) {
        Butterfly4<kInverse>(v[4 * t], v[4 * t + 1], v[4 * t + 2], v[4 * t + 3], x[4 * t], x[4 * t + 1], x[4 * t + 2],
                             x[4 * t + 3]);
    }
    // Column k: y1 = W16^2k Q1[k]; y2 = W16^k Q2[k]; y3 = W16^3k Q3[k]; outputs k, 4 + k, 8 + k, 12 + k.
    V o0, o1, o2, o3;
    Butterfly4<kInverse>(x[0], x[4], x[8], x[12], o0, o1, o2, o3);
    out(0, o0);
    out(4, o1);
    out(8, o2);
    out(12, o3);
#pragma GCC unroll 3
    for (int k = 1; k < 4; ++k) {
        Butterfly4<kInverse>(x[k], Mul<kInverse>(x[4 + k], f.q1[k]), Mul<kInverse>(x[8 + k], f.q2[k]),
                             Mul<kInverse>(x[12 + k], f.q3[k]), o0, o1, o2, o3);
        out(k, o0);
        out(4 + k, o1);
        out(8 + k, o2);
        out(12 + k, o3);
    }
}

// Span 4 and the radix-2 span 8 on two groups of 8 at once (as Radix8Group):
// outputs k = P[k] + t and 4 + k = P[k] - t, t = W8^k Q[k].
template <bool kInverse, typename Out>
KV_AVX2 inline void Radix8GroupPair(const V* v, Out out, const PairFactors& f) {
    V x[8];
    Butterfly4<kInverse>(v[0], v[1], v[2], v[3], x[0], x[1], x[2], x[3]);
    Butterfly4<kInverse>(v[4], v[5], v[6], v[7], x[4], x[5], x[6], x[7]);
    out(0, _mm256_add_pd(x[0], x[4]));
    out(4, _mm256_sub_pd(x[0], x[4]));
#pragma GCC unroll 3
    for (int k = 1; k < 4; ++k) {
        const V t = Mul<kInverse>(x[4 + k], f.q1[k]);
        out(k, _mm256_add_pd(x[k], t));
        out(4 + k, _mm256_sub_pd(x[k], t));
    }
}

constexpr int32_t kPairedFirstPassMin = 64;

// Outputs o[j] = [first group's j, second group's j] of a group pair, as
// whole vectors: values j and j + 1 of each group are gathered by lane swaps.
KV_AVX2 inline void StorePairOutputs(const V* o, int count, double* d0, double* d1) {
    for (int j = 0; j < count; j += 2) {
        Store(d0 + 2 * j, _mm256_permute2f128_pd(o[j], o[j + 1], 0x20));
        Store(d1 + 2 * j, _mm256_permute2f128_pd(o[j], o[j + 1], 0x31));
    }
}

// The table-driven bit reversal with the first pass, two groups per step:
// groups q and q + count/2 read neighbouring source values (their reversed
// indices differ only in the lowest bit), so every load is one whole vector.
// kRadix16: spans 4 and 16 on groups of 16, else span 4 and the radix-2 span 8 on groups of 8.
template <bool kInverse, bool kRadix16>
KV_AVX2 void PermuteFirstPairsWith(const double* src, double* dst, int32_t M, const PairFactors& f) {
    constexpr int32_t g = kRadix16 ? 4 : 3;
    constexpr int32_t group = 1 << g;
    static constexpr int kRev16[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    static constexpr int kRev8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int32_t bits = Log2(M) - g;
    const int64_t spread = M / group;
    const int64_t halfCount = spread / 2;
    // The loads' offsets from the group's base, the same for every group.
    int64_t offset[group];
    for (int j = 0; j < group; ++j) offset[j] = 2 * (kRadix16 ? kRev16[j] : kRev8[j]) * spread;
    int64_t base = 0;  // rev(q) over `bits` bits, even for q below halfCount
    const int64_t top = int64_t{1} << (bits - 1);
    for (int64_t q = 0; q < halfCount; ++q) {
        const double* s = src + 2 * base;
        double* d0 = dst + 2 * group * q;
        double* d1 = d0 + 2 * group * halfCount;
        auto out = [d0, d1](int j, const V& o) KV_AVX2 { Store2(d0 + 2 * j, d1 + 2 * j, o); };
        V v[group];
#pragma GCC unroll 16
        for (int j = 0; j < group; ++j) v[j] = Load(s + offset[j]);
        if constexpr (kRadix16) {
            Radix16GroupPair<kInverse>(v, out, f);
        } else {
            Radix8GroupPair<kInverse>(v, out, f);
        }
        AdvanceReversed(base, top);
    }
}

template <bool kInverse>
KV_AVX2 void PermuteFirstPairs(const double* src, double* dst, int32_t M, int32_t leaf, const double* leafTable) {
    const bool radix16 = (Log2(leaf) % 2) == 0;
    const PairFactors f = MakePairFactors(MakeFactors(leafTable, leaf, radix16));
    if (radix16) {
        PermuteFirstPairsWith<kInverse, true>(src, dst, M, f);
    } else {
        PermuteFirstPairsWith<kInverse, false>(src, dst, M, f);
    }
}

// Bit reversal in 16 x 16 blocks fused with the first pass: index n = (hi, mid, lo)
// with 4-bit hi and lo reverses to (rev lo, rev mid, rev hi), so block `mid` (16
// runs of 16 values) lands transposed on block rev(mid), and every run written is
// one group of 16 (or two of 8) that the first pass can finish on the way out.
constexpr int kRev16[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

struct Block {
    double v[16][32];  // [hi][2 lo]
};

KV_AVX2 inline void LoadBlock(const double* src, int64_t mid, int64_t hiStride, Block& b) {
    for (int hi = 0; hi < 16; ++hi) {
        const double* run = src + 2 * (hi * hiStride + mid * 16);
        for (int j = 0; j < 32; j += 8) {
            Store(b.v[hi] + j, Load(run + j));
            Store(b.v[hi] + j + 4, Load(run + j + 4));
        }
    }
}

// Output runs loOut and loOut + 8 read columns lo and lo + 1 (lo = rev(loOut),
// even), neighbours in every row of the block: the two groups go side by side
// through the paired first pass, each load one whole vector.
// row(hi) points at run `hi` of the block, copied aside or where it lies.
template <bool kInverse, typename Rows>
KV_AVX2 inline void StoreBlockFirstPass(Rows row, double* dst, int64_t revMid, int64_t hiStride, bool radix16,
                                        const PairFactors& f) {
    for (int loOut = 0; loOut < 8; ++loOut) {
        double* run0 = dst + 2 * (loOut * hiStride + revMid * 16);
        double* run1 = run0 + 2 * 8 * hiStride;
        const int lo2 = 2 * kRev16[loOut];
        V v[16];
        for (int j = 0; j < 16; ++j) v[j] = Load(row(kRev16[j]) + lo2);
        V o[16];
        if (radix16) {
            Radix16GroupPair<kInverse>(
                v, [&o](int j, const V& x) { o[j] = x; }, f);
        } else {
            Radix8GroupPair<kInverse>(
                v, [&o](int j, const V& x) { o[j] = x; }, f);
            Radix8GroupPair<kInverse>(
                v + 8, [&o](int j, const V& x) { o[8 + j] = x; }, f);
        }
        StorePairOutputs(o, 16, run0, run1);
    }
}

template <bool kInverse>
KV_AVX2 void BlockedFirst(const double* src, double* dst, int32_t m, int32_t leaf, const double* leafTable) {
    const bool radix16 = (Log2(leaf) % 2) == 0;
    const PairFactors f = MakePairFactors(MakeFactors(leafTable, leaf, radix16));
    const bool inPlace = src == dst;
    const int64_t hiStride = int64_t{1} << (m - 4);
    const int32_t bits = m - 8;
    const int64_t count = int64_t{1} << bits;
    const int64_t top = bits > 0 ? count >> 1 : 0;
    Block a;
    Block b;
    auto copiedA = [&a](int hi) -> const double* { return a.v[hi]; };
    auto copiedB = [&b](int hi) -> const double* { return b.v[hi]; };
    int64_t revMid = 0;
    for (int64_t mid = 0; mid < count; ++mid) {
        if (!inPlace) {
            // Out of place the block is read where it lies.
            auto rows = [src, hiStride, mid](int hi) -> const double* { return src + 2 * (hi * hiStride + mid * 16); };
            StoreBlockFirstPass<kInverse>(rows, dst, revMid, hiStride, radix16, f);
        } else if (revMid >= mid) {
            LoadBlock(src, mid, hiStride, a);
            const bool pair = revMid != mid;  // in place, both blocks are read first
            if (pair) LoadBlock(src, revMid, hiStride, b);
            StoreBlockFirstPass<kInverse>(copiedA, dst, revMid, hiStride, radix16, f);
            if (pair) StoreBlockFirstPass<kInverse>(copiedB, dst, mid, hiStride, radix16, f);
        }
        AdvanceReversed(revMid, top);
    }
}

}  // namespace

void ComplexKernel(double* data, int32_t M, const double* table, bool inverse) {
    ComplexKernelBatch(data, M, 1, table, inverse);
}

void ComplexKernelBatch(double* data, int32_t M, int32_t count, const double* table, bool inverse) {
    const int64_t total = int64_t{M} * count;
    if (inverse) {
        FirstPassInPlace<true>(data, total, M, table);
        Later<true>(data, total, M, table);
    } else {
        FirstPassInPlace<false>(data, total, M, table);
        Later<false>(data, total, M, table);
    }
}

void PermuteAndFirstPass(const double* src, double* dst, int32_t M, int32_t leaf, const double* leafTable,
                         bool inverse) {
    // Two groups per step pay from 64 values on (measured at 64 and 128:
    // whole-vector loads and half stores beat the lane swaps of single groups).
    const bool pairs = M >= kPairedFirstPassMin;
    if (inverse) {
        pairs ? PermuteFirstPairs<true>(src, dst, M, leaf, leafTable)
              : PermuteFirst<true>(src, dst, M, leaf, leafTable);
    } else {
        pairs ? PermuteFirstPairs<false>(src, dst, M, leaf, leafTable)
              : PermuteFirst<false>(src, dst, M, leaf, leafTable);
    }
}

void BlockedPermuteAndFirstPass(const double* src, double* dst, int32_t m, int32_t leaf, const double* leafTable,
                                bool inverse) {
    if (inverse) {
        BlockedFirst<true>(src, dst, m, leaf, leafTable);
    } else {
        BlockedFirst<false>(src, dst, m, leaf, leafTable);
    }
}

void LaterStages(double* data, int32_t M, const double* table, bool inverse, double factor) {
    if (inverse) {
        Later<true>(data, M, M, table, factor);
    } else {
        Later<false>(data, M, M, table, factor);
    }
}

void LaterStagesUpperHalf(double* data, int32_t M, const double* table, bool inverse, double factor, double* upper) {
    if (inverse) {
        Later<true>(data, M, M, table, factor, upper);
    } else {
        Later<false>(data, M, M, table, factor, upper);
    }
}

KV_AVX2 void Scale(double factor, double* data, int32_t count) {
    const V f = _mm256_set1_pd(factor);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Store(data + i, _mm256_mul_pd(Load(data + i), f));
        Store(data + i + 4, _mm256_mul_pd(Load(data + i + 4), f));
    }
    for (; i < count; ++i) data[i] *= factor;
}

KV_AVX2 void ShiftUpOne(double* data, int64_t count) {
    int64_t i = count;
    // Each chunk is loaded before the one below it is stored over.
    for (; i >= 8; i -= 8) {
        const V hi = Load(data + i - 4);
        const V lo = Load(data + i - 8);
        Store(data + i - 3, hi);
        Store(data + i - 7, lo);
    }
    for (; i > 0; --i) data[i] = data[i - 1];
}

}  // namespace kestrivox::fft::avx2

#else  // no x86: the baseline kernels serve alone

namespace kestrivox::fft::avx2 {
void ComplexKernel(double*, int32_t, const double*, bool) {}
void ComplexKernelBatch(double*, int32_t, int32_t, const double*, bool) {}
void PermuteAndFirstPass(const double*, double*, int32_t, int32_t, const double*, bool) {}
void LaterStages(double*, int32_t, const double*, bool, double) {}
void LaterStagesUpperHalf(double*, int32_t, const double*, bool, double, double*) {}
void BlockedPermuteAndFirstPass(const double*, double*, int32_t, int32_t, const double*, bool) {}
void Scale(double, double*, int32_t) {}
void ShiftUpOne(double*, int64_t) {}
}  // namespace kestrivox::fft::avx2

#endif
