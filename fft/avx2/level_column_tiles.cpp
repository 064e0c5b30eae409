// The column pass of a level in the form that keeps clear of the caches' set
// conflicts: the rows' stride is a multiple of 4 KiB, so the 16 or more rows of
// one column group share one L1 set, which holds only 8 lines (and few L2 sets).
// Here the kernel's first span runs on each tile of four rows as soon as they
// are transformed (still cached), and every later span is one pass down all
// rows that has only 4 (or 8) lines of a set in flight.
#include "fft/avx2/level_columns.h"
#include "fft/avx2/stages.h"

#if defined(__x86_64__) || defined(__i386__)

#include "fft/avx2/column_quad.h"
#include "fft/avx2/complex_pairs.h"

namespace kestrivox::fft::avx2 {

namespace {

int32_t Log2Rows(int32_t v) {
    int32_t r = 0;
    while ((1 << r) < v) ++r;
    return r;
}

// A tile reads 256 bytes of twiddles from each of rowLength / 4 groups, 8 * rows
// doubles apart: too many short streams for the hardware prefetcher. So each
// group's 256 bytes for the next tile are requested here, one tile ahead, into
// L2 (into L1, or further ahead, measured slower).
template <bool kInverse>
KV_AVX2 void TileSpan4(double* tile, int64_t rowStride, int32_t rows, int32_t rowLength, const double* t,
                       bool prefetchNext) {
    const int64_t groupStride = 8 * int64_t{rows};
    for (int32_t u = 0; u < rowLength; u += 4, t += groupStride) {
        if (prefetchNext) {
            for (int32_t line = 0; line < 4; ++line) {
                _mm_prefetch(reinterpret_cast<const char*>(t + 32 + 8 * line), _MM_HINT_T1);
            }
        }
        double* p = tile + 2 * u;
        Quad o0, o1, o2, o3;
        Butterfly4Quad<kInverse>(LoadTwiddled<kInverse>(p, t), LoadTwiddled<kInverse>(p + rowStride, t + 8),
                                 LoadTwiddled<kInverse>(p + 2 * rowStride, t + 16),
                                 LoadTwiddled<kInverse>(p + 3 * rowStride, t + 24), o0, o1, o2, o3);
        StoreQuad(p, o0);
        StoreQuad(p + rowStride, o1);
        StoreQuad(p + 2 * rowStride, o2);
        StoreQuad(p + 3 * rowStride, o3);
    }
}

// Radix-4 span L (16 and up) down four rows q0 + j quarter, along their whole length.
template <bool kInverse, bool kTwiddled>
KV_AVX2 void Span4Rows(double* q0, int64_t quarterStride, int32_t rowLength, Twiddle f1, Twiddle f2, Twiddle f3) {
    double* q1 = q0 + quarterStride;
    double* q2 = q1 + quarterStride;
    double* q3 = q2 + quarterStride;
    for (int32_t i = 0; i < 2 * rowLength; i += 8) {
        Quad y1 = LoadQuad(q1 + i), y2 = LoadQuad(q2 + i), y3 = LoadQuad(q3 + i);
        if constexpr (kTwiddled) {
            y1 = MulQuad<kInverse>(y1, f2);
            y2 = MulQuad<kInverse>(y2, f1);
            y3 = MulQuad<kInverse>(y3, f3);
        }
        Quad o0, o1, o2, o3;
        Butterfly4Quad<kInverse>(LoadQuad(q0 + i), y1, y2, y3, o0, o1, o2, o3);
        StoreQuad(q0 + i, o0);
        StoreQuad(q1 + i, o1);
        StoreQuad(q2 + i, o2);
        StoreQuad(q3 + i, o3);
    }
}

template <bool kInverse>
KV_AVX2 void RadixFourSpan(double* data, int64_t rowStride, int32_t rows, int32_t rowLength, int32_t L,
                           const double* table) {
    const int32_t quarter = L / 4;
    const int64_t step = 6 * int64_t{rows / L};
    const int64_t quarterStride = rowStride * quarter;
    for (int32_t g = 0; g < rows; g += L) {
        double* base = data + rowStride * g;
        const Twiddle one{Ones(), _mm256_setzero_pd()};
        Span4Rows<kInverse, false>(base, quarterStride, rowLength, one, one, one);
        for (int32_t k = 1; k < quarter; ++k) {
            const double* e = table + step * k;
            Span4Rows<kInverse, true>(base + rowStride * k, quarterStride, rowLength, Broadcast(e), Broadcast(e + 2),
                                      Broadcast(e + 4));
        }
    }
}

// The radix-2 span 8 and the radix-4 span 32 in one pass (log2 rows odd): for
// each k of 0 .. 3 the eight rows k + 4 i of every group of 32.
template <bool kInverse>
KV_AVX2 void SpansEightAndThirtyTwo(double* data, int64_t rowStride, int32_t rows, int32_t rowLength,
                                    const double* table) {
    const double* w8 = table + 6 * int64_t{rows / 8};
    const Twiddle eighth[4] = {{Ones(), _mm256_setzero_pd()},
                               Broadcast(w8),
                               {_mm256_setzero_pd(), _mm256_set1_pd(-1.0)},
                               {_mm256_set1_pd(-w8[0]), _mm256_set1_pd(w8[1])}};
    const int64_t step = 6 * int64_t{rows / 32};
    for (int32_t g = 0; g < rows; g += 32) {
        for (int32_t k = 0; k < 4; ++k) {
            const double* e = table + step * k;         // span 32 at k (rows k + 8 j)
            const double* e4 = table + step * (k + 4);  // and at k + 4 (rows k + 4 + 8 j)
            const Twiddle a1 = Broadcast(e), a2 = Broadcast(e + 2), a3 = Broadcast(e + 4);
            const Twiddle b1 = Broadcast(e4), b2 = Broadcast(e4 + 2), b3 = Broadcast(e4 + 4);
            const Twiddle w = eighth[k];
            double* row[8];
            for (int i = 0; i < 8; ++i) row[i] = data + rowStride * (g + k + 4 * i);
            for (int32_t i = 0; i < 2 * rowLength; i += 8) {
                Quad p[4], q[4];
                for (int j = 0; j < 4; ++j) {
                    Quad x = LoadQuad(row[2 * j + 1] + i);
                    if (k != 0) x = MulQuad<kInverse>(x, w);
                    SumDiffQuad(LoadQuad(row[2 * j] + i), x, p[j], q[j]);
                }
                Quad o0, o1, o2, o3;
                if (k == 0) {
                    Butterfly4Quad<kInverse>(p[0], p[1], p[2], p[3], o0, o1, o2, o3);
                } else {
                    Butterfly4Quad<kInverse>(p[0], MulQuad<kInverse>(p[1], a2), MulQuad<kInverse>(p[2], a1),
                                             MulQuad<kInverse>(p[3], a3), o0, o1, o2, o3);
                }
                StoreQuad(row[0] + i, o0);
                StoreQuad(row[2] + i, o1);
                StoreQuad(row[4] + i, o2);
                StoreQuad(row[6] + i, o3);
                Butterfly4Quad<kInverse>(q[0], MulQuad<kInverse>(q[1], b2), MulQuad<kInverse>(q[2], b1),
                                         MulQuad<kInverse>(q[3], b3), o0, o1, o2, o3);
                StoreQuad(row[1] + i, o0);
                StoreQuad(row[3] + i, o1);
                StoreQuad(row[5] + i, o2);
                StoreQuad(row[7] + i, o3);
            }
        }
    }
}

template <bool kInverse>
KV_AVX2 void LaterSpans(double* data, int64_t rowStride, int32_t rows, int32_t rowLength, const double* table) {
    int32_t L = 16;
    if (Log2Rows(rows) % 2 == 1) {
        SpansEightAndThirtyTwo<kInverse>(data, rowStride, rows, rowLength, table);
        L = 128;
    }
    for (; L <= rows; L *= 4) RadixFourSpan<kInverse>(data, rowStride, rows, rowLength, L, table);
}

}  // namespace

// Measured faster than the column groups up to rows of 8192 values (complex
// order 21: 256 rows, each a level of 32 rows of 256); longer rows keep the groups.
bool TiledColumnsFit(int32_t rows, int32_t rowLength) { return rows >= 16 && rowLength <= 8192; }

void ColumnTileSpan4(double* tile, int64_t rowStride, int32_t rows, int32_t rowLength, const double* twiddles,
                     bool prefetchNext, bool inverse) {
    if (inverse) {
        TileSpan4<true>(tile, rowStride, rows, rowLength, twiddles, prefetchNext);
    } else {
        TileSpan4<false>(tile, rowStride, rows, rowLength, twiddles, prefetchNext);
    }
}

void ColumnLaterSpans(double* data, int64_t rowStride, int32_t rows, int32_t rowLength, const double* columnTable,
                      bool inverse) {
    if (inverse) {
        LaterSpans<true>(data, rowStride, rows, rowLength, columnTable);
    } else {
        LaterSpans<false>(data, rowStride, rows, rowLength, columnTable);
    }
}

}  // namespace kestrivox::fft::avx2

#else  // no x86: the baseline column pass serves alone

namespace kestrivox::fft::avx2 {
bool TiledColumnsFit(int32_t, int32_t) { return false; }
void ColumnTileSpan4(double*, int64_t, int32_t, int32_t, const double*, bool, bool) {}
void ColumnLaterSpans(double*, int64_t, int32_t, int32_t, const double*, bool) {}
}  // namespace kestrivox::fft::avx2

#endif
