// The steps between the half-length complex transform and the real spectrum:
// the forward split (Z to X) and the inverse merge (X to Z' = 2 Z), and the
// scaling routine both directions share.
#include "fft/avx2/stages.h"
#include "fft/scalar/split_pairs.h"
#include "fft/simd_dispatch.h"
#include "fft/tables.h"
#include "fft/transform_stages.h"

namespace kestrivox::fft {

FftStatus ScaleDoubles(double factor, double* data, int32_t count) {
    if (data == nullptr) return FftErrNullPtr;
    if (count < 1) return FftErrSize;
    if (factor == 1.0) return FftOk;
    if (factor == 0.0) return FftZeroDoubles(data, count);
    if (UseAvx2()) {
        avx2::Scale(factor, data, count);
        return FftOk;
    }
    for (int32_t i = 0; i < count; ++i) data[i] *= factor;
    return FftOk;
}

namespace {

// The same butterfly with a plain twiddle w = (cos, -sin) and the halves applied explicitly.
inline void SplitPairTwoLevel(double* __restrict data, int32_t M, int32_t k, double wr, double wi) {
    double* a = data + 2 * k;
    double* b = data + 2 * (M - k);
    const double ar = a[0], ai = a[1], br = b[0], bi = b[1];
    const double s = 0.5 * (ai + bi);
    const double d = 0.5 * (ar - br);
    const double e = 0.5 * (ar + br);
    const double u = 0.5 * (ai - bi);
    const double v = s * wr + d * wi;
    const double q = s * wi - d * wr;
    a[0] = e + v;
    b[0] = e - v;
    a[1] = q + u;
    b[1] = q - u;
}

// Bin k = 512 j + r takes w = coarse[j] * fine[r]; block 0 starts at r = 1.
template <typename Pair>
void TwoLevelLoop(double* data, int32_t M, const double* table, Pair pair) {
    const double* fine = table;
    const double* coarse = table + 2 * kTwoLevelFineEntries;
    const int32_t last = M / 2 - 1;
    for (int32_t base = 0, j = 0; base <= last; base += kTwoLevelFineEntries, ++j) {
        const double cr = coarse[2 * j], ci = coarse[2 * j + 1];
        const int32_t first = base == 0 ? 1 : 0;
        int32_t end = last - base + 1;
        if (end > kTwoLevelFineEntries) end = kTwoLevelFineEntries;
        for (int32_t r = first; r < end; ++r) {
            const double fr = fine[2 * r], fi = fine[2 * r + 1];
            pair(data, M, base + r, cr * fr - ci * fi, cr * fi + ci * fr);
        }
    }
}

}  // namespace

void ForwardRealSplit(double* data, int32_t M, const double* table) {
    if (2 * int64_t{M} >= (int64_t{1} << kTwoLevelSplitOrder)) {
        TwoLevelLoop(data, M, table, SplitPairTwoLevel);
    } else if (UseAvx2()) {
        avx2::ForwardSplit(data, M, table);
        return;
    } else {
        for (int32_t k = 1; k < M / 2; ++k) SplitPair(data, M, k, table[2 * k], table[2 * k + 1]);
    }
    data[M + 1] = -data[M + 1];  // middle bin: conj Z[M/2]
}

void InverseRealMerge(double* data, int32_t M, const double* table) {
    if (2 * int64_t{M} >= (int64_t{1} << kTwoLevelSplitOrder)) {
        TwoLevelLoop(data, M, table, MergePair);
    } else if (UseAvx2()) {
        avx2::InverseMerge(data, M, table);
        return;
    } else {
        for (int32_t k = 1; k < M / 2; ++k) MergePair(data, M, k, table[2 * k], table[2 * k + 1]);
    }
    data[M] = 2.0 * data[M];  // middle bin: 2 conj X[M/2]
    data[M + 1] = -2.0 * data[M + 1];
}

}  // namespace kestrivox::fft
