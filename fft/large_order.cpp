// Complex transforms above 1024 values: the 2048-point two-block join and the
// recursive row/column decomposition (rows transformed in place, then columns
// four at a time with their twiddles: gathered into the work area, transformed
// and scattered back; on the vector path transformed down the rows, the first
// span on each four rows as they finish and then one pass per later span).
#include "fft/avx2/level_columns.h"
#include "fft/avx2/stages.h"
#include "fft/simd_dispatch.h"
#include "fft/tables.h"
#include "fft/transform_stages.h"

namespace kestrivox::fft {

namespace {

constexpr int32_t kLeafLength = 1024;
constexpr int32_t kJoinRun = 64;
// Levels of fewer values keep their twiddles (16 bytes a value) in L2 from one
// call to the next; asking for them ahead measured 1-2 % slower there.
constexpr int64_t kPrefetchedTwiddlesMin = int64_t{1} << 15;

// first[k] += t, second[k] = first[k] - t, t = w * second[k] (forward) or conj(w) * second[k].
// For k of the upper half, w = table[k - half/2] rotated by -i.
template <bool kInverse>
void Radix2Combine(double* __restrict data, int32_t total, int32_t block, const double* __restrict table) {
    (void)total;
    double* first = data;
    double* second = data + 2 * block;
    const int32_t half = block / 2;
    auto butterfly = [&](int32_t k, double wr, double wi) {
        const double xr = second[2 * k], xi = second[2 * k + 1];
        double tr, ti;
        if constexpr (kInverse) {
            tr = xr * wr + xi * wi;
            ti = xi * wr - xr * wi;
        } else {
            tr = xr * wr - xi * wi;
            ti = xr * wi + xi * wr;
        }
        const double pr = first[2 * k], pi = first[2 * k + 1];
        first[2 * k] = pr + tr;
        first[2 * k + 1] = pi + ti;
        second[2 * k] = pr - tr;
        second[2 * k + 1] = pi - ti;
    };
    for (int32_t run = 0; run < half; run += kJoinRun) {
        for (int32_t k = run; k < run + kJoinRun; ++k) butterfly(k, table[2 * k], table[2 * k + 1]);
        // -i * (wr + i wi) = wi - i wr
        for (int32_t k = run; k < run + kJoinRun; ++k) butterfly(k + half, table[2 * k + 1], -table[2 * k]);
    }
}

template <bool kInverse>
void Kernel(double* data, int32_t M, const double* table) {
    if constexpr (kInverse) {
        ComplexInverseKernel(data, M, table);
    } else {
        ComplexForwardKernel(data, M, table);
    }
}

template <bool kInverse>
bool Scaled(const RealFftSpec* spec);

// A leaf's kernel followed by its scaling; when the first pass already ran
// (fused with the permutation), only the rest, with the scaling on its last stage.
template <bool kInverse>
void LeafKernel(const RealFftSpec* spec, double* data, int32_t M, bool firstPassDone) {
    const bool scaled = Scaled<kInverse>(spec);
    if (firstPassDone) {
        avx2::LaterStages(data, M, spec->radix4Twiddles, kInverse, scaled ? spec->scale : 1.0);
        return;
    }
    Kernel<kInverse>(data, M, spec->radix4Twiddles);
    if (scaled) ScaleDoubles(spec->scale, data, 2 * M);
}

template <bool kInverse>
bool Scaled(const RealFftSpec* spec) {
    return (kInverse ? spec->scaleInverse : spec->scaleForward) == 1;
}

// Second block first, then the first, each scaled right after its kernel.
template <bool kInverse>
void TwoLeaves(const RealFftSpec* spec, double* data, bool firstPassDone) {
    for (int32_t b = 1; b >= 0; --b) {
        double* blockData = data + 2 * kLeafLength * b;
        LeafKernel<kInverse>(spec, blockData, kLeafLength, firstPassDone);
    }
}

template <bool kInverse>
void TwoBlock(const RealFftSpec* spec, double* data, bool firstPassDone) {
    TwoLeaves<kInverse>(spec, data, firstPassDone);
    if (UseAvx2()) {
        avx2::Radix2Combine(data, kLeafLength, spec->radix2Combine, kInverse);
    } else {
        Radix2Combine<kInverse>(data, 2 * kLeafLength, kLeafLength, spec->radix2Combine);
    }
}

template <bool kInverse>
void LevelCombine(const RealFftSpec* spec, double* data, int32_t m, int32_t depth, double* __restrict work,
                  bool firstPassDone) {
    const int32_t k = LevelSplit(m);
    const int32_t rowOrder = m - k;
    const int32_t rows = 1 << k;              // h
    const int32_t rowLength = 1 << rowOrder;  // a

    const double* __restrict t = spec->levelTwiddles[depth];
    const double* columnTable = spec->levelRadix4[depth];
    const int64_t rowStride = 2 * int64_t{rowLength};
    const bool tiled = UseAvx2() && avx2::TiledColumnsFit(rows, rowLength);
    const bool prefetch = int64_t{rows} * rowLength >= kPrefetchedTwiddlesMin;

    // Rows: row r holds the inputs of residue rev(r) modulo h, bit-reversed.
    for (int32_t r = 0; r < rows; ++r) {
        double* row = data + rowStride * r;
        if (rowOrder <= 10) {
            LeafKernel<kInverse>(spec, row, rowLength, firstPassDone);
        } else if (LevelSplit(rowOrder) != 0) {
            LevelCombine<kInverse>(spec, row, rowOrder, depth + 1, work, firstPassDone);
        } else {
            TwoBlock<kInverse>(spec, row, firstPassDone);
        }
        // Each four rows take the columns' first span while they are still cached.
        if (tiled && r % 4 == 3) {
            avx2::ColumnTileSpan4(row - 3 * rowStride, rowStride, rows, rowLength, t + 8 * (r - 3),
                                  prefetch && r + 1 < rows, kInverse);
        }
    }
    if (tiled) {
        avx2::ColumnLaterSpans(data, rowStride, rows, rowLength, columnTable, kInverse);
        return;
    }

    if (UseAvx2()) {
        // The same products and kernels, done down the rows without transposing.
        avx2::LevelColumns(data, rowStride, rows, rowLength, t, columnTable, work, kInverse);
        return;
    }
    // Columns, four at a time: work[j h + r] = t * row r position u + j, with
    // t = W^((u + j) rev(r)) read in table order (group, row, column).
    for (int32_t u = 0; u < rowLength; u += 4) {
        const double* src = data + 2 * u;
        for (int32_t r = 0; r < rows; ++r, src += rowStride, t += 8) {
            for (int32_t j = 0; j < 4; ++j) {
                const double xr = src[2 * j], xi = src[2 * j + 1];
                const double wr = t[2 * j], wi = t[2 * j + 1];
                double* w = work + 2 * (int64_t{j} * rows + r);
                if constexpr (kInverse) {
                    w[0] = xr * wr + xi * wi;
                    w[1] = xi * wr - xr * wi;
                } else {
                    w[0] = xr * wr - xi * wi;
                    w[1] = xr * wi + xi * wr;
                }
            }
        }
        for (int32_t j = 0; j < 4; ++j) Kernel<kInverse>(work + 2 * int64_t{j} * rows, rows, columnTable);
        double* dst = data + 2 * u;
        for (int32_t v = 0; v < rows; ++v, dst += rowStride) {
            for (int32_t j = 0; j < 4; ++j) {
                const double* w = work + 2 * (int64_t{j} * rows + v);
                dst[2 * j] = w[0];
                dst[2 * j + 1] = w[1];
            }
        }
    }
}

}  // namespace

void ForwardRadix2Combine(double* data, int32_t total, int32_t block, const double* table) {
    Radix2Combine<false>(data, total, block, table);
}

void InverseRadix2Combine(double* data, int32_t total, int32_t block, const double* table) {
    Radix2Combine<true>(data, total, block, table);
}

void ForwardTwoBlock(const RealFftSpec* spec, double* data, bool firstPassDone) {
    TwoBlock<false>(spec, data, firstPassDone);
}

void InverseTwoBlock(const RealFftSpec* spec, double* data, bool firstPassDone) {
    TwoBlock<true>(spec, data, firstPassDone);
}

void ForwardTwoBlockLeaves(const RealFftSpec* spec, double* data, bool firstPassDone) {
    TwoLeaves<false>(spec, data, firstPassDone);
}

void ForwardLevelCombine(const RealFftSpec* spec, double* data, int32_t m, int32_t depth, double* work,
                         bool firstPassDone) {
    LevelCombine<false>(spec, data, m, depth, work, firstPassDone);
}

void InverseLevelCombine(const RealFftSpec* spec, double* data, int32_t m, int32_t depth, double* work,
                         bool firstPassDone) {
    LevelCombine<true>(spec, data, m, depth, work, firstPassDone);
}

int32_t LeafLength(int32_t m) {
    while (m > 11 || (m == 11 && LevelSplit(m) != 0)) m -= LevelSplit(m);
    return m == 11 ? kLeafLength : (1 << m);
}

}  // namespace kestrivox::fft
