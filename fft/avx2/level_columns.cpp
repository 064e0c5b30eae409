// AVX2/FMA versions of the large-order passes: the radix-2 join of two
// 1024-value blocks, and a level's column pass by groups of four columns done
// down the rows (for rows too long for the tiled pass).
#include "fft/avx2/level_columns.h"

#include "fft/avx2/stages.h"

#if defined(__x86_64__) || defined(__i386__)

#include "fft/avx2/column_quad.h"
#include "fft/avx2/complex_pairs.h"

namespace kestrivox::fft::avx2 {

namespace {

// first += t, second = first - t with t = w second (conj(w) second inverse), two k at once.
template <bool kInverse>
KV_AVX2 inline void JoinPair(double* first, double* second, Twiddle w) {
    const V t = Mul<kInverse>(Load(second), w);
    const V p = Load(first);
    Store(first, _mm256_add_pd(p, t));
    Store(second, _mm256_sub_pd(p, t));
}

template <bool kInverse>
KV_AVX2 void Combine(double* data, int32_t block, const double* table) {
    double* first = data;
    double* second = data + 2 * int64_t{block};
    const int32_t half = block / 2;
    constexpr int32_t kRun = 64;
    for (int32_t run = 0; run < half; run += kRun) {
        for (int32_t k = run; k < run + kRun; k += 2)
            JoinPair<kInverse>(first + 2 * k, second + 2 * k, Split(Load(table + 2 * k)));
        for (int32_t k = run; k < run + kRun; k += 2)
            JoinPair<kInverse>(first + 2 * (k + half), second + 2 * (k + half),
                               MinusI(Split(Load(table + 2 * k))));  // the upper half's factor
    }
}

// Span 4 on rows 4q .. 4q + 3 of 16 (or 8) twiddled rows into s.
template <bool kInverse>
KV_AVX2 KV_QUAD_INLINE void Span4(const double* src, int64_t srcStride, const double* t, int q, Quad* s) {
    const double* row = src + 4 * q * srcStride;
    const double* tw = t + 32 * q;
    Butterfly4Quad<kInverse>(LoadTwiddled<kInverse>(row, tw), LoadTwiddled<kInverse>(row + srcStride, tw + 8),
                             LoadTwiddled<kInverse>(row + 2 * srcStride, tw + 16),
                             LoadTwiddled<kInverse>(row + 3 * srcStride, tw + 24), s[4 * q], s[4 * q + 1], s[4 * q + 2],
                             s[4 * q + 3]);
}

// The kernel's first pass on 16 consecutive rows (spans 4 and 16, log2 rows even)
// or 8 (span 4 and the radix-2 span 8, odd), the level twiddles applied on the way in.
struct FirstFactors {
    Twiddle f[4][3];  // radix 16: W16^k, W16^2k, W16^3k; radix 8: f[k][0] = W8^k
};

KV_AVX2 inline FirstFactors MakeFirstFactors(const double* table, int32_t rows, bool radix16) {
    FirstFactors ff;
    if (radix16) {
        for (int k = 1; k < 4; ++k) {
            const double* e = table + 6 * int64_t{k * (rows / 16)};
            for (int j = 0; j < 3; ++j) ff.f[k][j] = Broadcast(e + 2 * j);
        }
    } else {
        // W8 from the table entry rows / 8; W8^2 = -i; W8^3 = (-W8.re, W8.im).
        const double* w8 = table + 6 * int64_t{rows / 8};
        ff.f[1][0] = Broadcast(w8);
        ff.f[2][0] = {_mm256_setzero_pd(), _mm256_set1_pd(-1.0)};
        ff.f[3][0] = {_mm256_set1_pd(-w8[0]), _mm256_set1_pd(w8[1])};
    }
    return ff;
}

template <bool kInverse>
KV_AVX2 void First16(const double* src, int64_t srcStride, const double* t, double* dst, int64_t dstStride,
                     const FirstFactors& ff) {
    Quad s[16];
    for (int q = 0; q < 4; ++q) Span4<kInverse>(src, srcStride, t, q, s);
    for (int k = 0; k < 4; ++k) {
        Quad y1 = s[4 + k], y2 = s[8 + k], y3 = s[12 + k];
        if (k != 0) {
            y1 = MulQuad<kInverse>(y1, ff.f[k][1]);
            y2 = MulQuad<kInverse>(y2, ff.f[k][0]);
            y3 = MulQuad<kInverse>(y3, ff.f[k][2]);
        }
        Quad o0, o1, o2, o3;
        Butterfly4Quad<kInverse>(s[k], y1, y2, y3, o0, o1, o2, o3);
        StoreQuad(dst + k * dstStride, o0);
        StoreQuad(dst + (4 + k) * dstStride, o1);
        StoreQuad(dst + (8 + k) * dstStride, o2);
        StoreQuad(dst + (12 + k) * dstStride, o3);
    }
}

template <bool kInverse>
KV_AVX2 void First8(const double* src, int64_t srcStride, const double* t, double* dst, int64_t dstStride,
                    const FirstFactors& ff) {
    Quad s[8];
    for (int q = 0; q < 2; ++q) Span4<kInverse>(src, srcStride, t, q, s);
    for (int k = 0; k < 4; ++k) {
        const Quad p = s[k];
        const Quad x = k == 0 ? s[4] : MulQuad<kInverse>(s[4 + k], ff.f[k][0]);
        StoreQuad(dst + k * dstStride, {_mm256_add_pd(p.lo, x.lo), _mm256_add_pd(p.hi, x.hi)});
        StoreQuad(dst + (4 + k) * dstStride, {_mm256_sub_pd(p.lo, x.lo), _mm256_sub_pd(p.hi, x.hi)});
    }
}

// Radix-4 stage of span L down the rows of work (8 doubles a row) into dst
// (work again, or the data rows for the last stage).
template <bool kInverse>
KV_AVX2 void ColumnStage(const double* work, double* dst, int64_t dstStride, int32_t rows, int32_t L,
                         const double* table) {
    const int32_t quarter = L / 4;
    const int64_t step = 6 * int64_t{rows / L};
    for (int32_t k = 0; k < quarter; ++k) {
        const double* e = table + step * k;
        const Twiddle f1 = Broadcast(e), f2 = Broadcast(e + 2), f3 = Broadcast(e + 4);
        for (int32_t g = k; g < rows; g += L) {
            const double* q = work + 8 * int64_t{g};
            Quad o0, o1, o2, o3;
            Butterfly4Quad<kInverse>(LoadQuad(q), MulQuad<kInverse>(LoadQuad(q + 8 * quarter), f2),
                                     MulQuad<kInverse>(LoadQuad(q + 16 * quarter), f1),
                                     MulQuad<kInverse>(LoadQuad(q + 24 * quarter), f3), o0, o1, o2, o3);
            double* d = dst + dstStride * g;
            StoreQuad(d, o0);
            StoreQuad(d + dstStride * quarter, o1);
            StoreQuad(d + 2 * dstStride * quarter, o2);
            StoreQuad(d + 3 * dstStride * quarter, o3);
        }
    }
}

int32_t Log2Of(int32_t v) {
    int32_t r = 0;
    while ((1 << r) < v) ++r;
    return r;
}

template <bool kInverse>
KV_AVX2 void Columns(double* data, int64_t rowStride, int32_t rows, int32_t rowLength, const double* t,
                     const double* table, double* work) {
    const bool radix16 = Log2Of(rows) % 2 == 0;
    const int32_t group = radix16 ? 16 : 8;
    const FirstFactors ff = MakeFirstFactors(table, rows, radix16);
    for (int32_t u = 0; u < rowLength; u += 4, t += 8 * int64_t{rows}) {
        double* column = data + 2 * u;
        if (rows == group) {
            // One pass: straight from the rows back into them.
            if (radix16) {
                First16<kInverse>(column, rowStride, t, column, rowStride, ff);
            } else {
                First8<kInverse>(column, rowStride, t, column, rowStride, ff);
            }
            continue;
        }
        for (int32_t r = 0; r < rows; r += group) {
            const double* src = column + rowStride * r;
            if (radix16) {
                First16<kInverse>(src, rowStride, t + 8 * r, work + 8 * r, 8, ff);
            } else {
                First8<kInverse>(src, rowStride, t + 8 * r, work + 8 * r, 8, ff);
            }
        }
        for (int32_t L = 4 * group; L <= rows; L *= 4) {
            if (L == rows) {
                ColumnStage<kInverse>(work, column, rowStride, rows, L, table);
            } else {
                ColumnStage<kInverse>(work, work, 8, rows, L, table);
            }
        }
    }
}

}  // namespace

void LevelColumns(double* data, int64_t rowStride, int32_t rows, int32_t rowLength, const double* twiddles,
                  const double* columnTable, double* work, bool inverse) {
    if (inverse) {
        Columns<true>(data, rowStride, rows, rowLength, twiddles, columnTable, work);
    } else {
        Columns<false>(data, rowStride, rows, rowLength, twiddles, columnTable, work);
    }
}

void Radix2Combine(double* data, int32_t block, const double* table, bool inverse) {
    if (inverse) {
        Combine<true>(data, block, table);
    } else {
        Combine<false>(data, block, table);
    }
}

}  // namespace kestrivox::fft::avx2

#else  // no x86: the baseline passes serve alone

namespace kestrivox::fft::avx2 {
void Radix2Combine(double*, int32_t, const double*, bool) {}
void LevelColumns(double*, int64_t, int32_t, int32_t, const double*, const double*, double*, bool) {}
}  // namespace kestrivox::fft::avx2

#endif
