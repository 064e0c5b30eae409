// AVX2/FMA versions of the large-order passes: the radix-2 join of two
// 1024-value blocks and the gather and scatter of four columns of a level.
#include "fft/simd_dispatch.h"

#if defined(__x86_64__) || defined(__i386__)

#include "fft/avx2_vector.h"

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
    // -i w = (w.im, -w.re): the factor of the upper half
    const V rotSign = _mm256_set_pd(-0.0, 0.0, -0.0, 0.0);
    for (int32_t run = 0; run < half; run += kRun) {
        for (int32_t k = run; k < run + kRun; k += 2)
            JoinPair<kInverse>(first + 2 * k, second + 2 * k, Split(Load(table + 2 * k)));
        for (int32_t k = run; k < run + kRun; k += 2)
            JoinPair<kInverse>(first + 2 * (k + half), second + 2 * (k + half),
                               Split(_mm256_xor_pd(SwapReIm(Load(table + 2 * k)), rotSign)));
    }
}

// Two rows at a time, so the columns are written as whole registers:
// [c0 of row r, c1 of row r] and the same of row r + 1 give [c0 r, c0 r+1] and [c1 r, c1 r+1].
template <bool kInverse>
KV_AVX2 void Gather(const double* data, int64_t rowStride, int32_t rows, const double* t, double* work) {
    const int64_t column = 2 * int64_t{rows};
    for (int32_t r = 0; r < rows; r += 2, data += 2 * rowStride, t += 16) {
        const V a01 = Mul<kInverse>(Load(data), Split(Load(t)));
        const V a23 = Mul<kInverse>(Load(data + 4), Split(Load(t + 4)));
        const V b01 = Mul<kInverse>(Load(data + rowStride), Split(Load(t + 8)));
        const V b23 = Mul<kInverse>(Load(data + rowStride + 4), Split(Load(t + 12)));
        double* w = work + 2 * r;
        Store(w, _mm256_permute2f128_pd(a01, b01, 0x20));
        Store(w + column, _mm256_permute2f128_pd(a01, b01, 0x31));
        Store(w + 2 * column, _mm256_permute2f128_pd(a23, b23, 0x20));
        Store(w + 3 * column, _mm256_permute2f128_pd(a23, b23, 0x31));
    }
}

}  // namespace

void Radix2Combine(double* data, int32_t block, const double* table, bool inverse) {
    if (inverse) {
        Combine<true>(data, block, table);
    } else {
        Combine<false>(data, block, table);
    }
}

void GatherColumns(const double* data, int64_t rowStride, int32_t rows, const double* twiddles, double* work,
                   bool inverse) {
    if (inverse) {
        Gather<true>(data, rowStride, rows, twiddles, work);
    } else {
        Gather<false>(data, rowStride, rows, twiddles, work);
    }
}

KV_AVX2 void ScatterColumns(const double* work, double* data, int64_t rowStride, int32_t rows) {
    const int64_t column = 2 * int64_t{rows};
    for (int32_t v = 0; v < rows; v += 2, data += 2 * rowStride) {
        const double* w = work + 2 * v;
        const V c0 = Load(w);  // [c0 v, c0 v+1]
        const V c1 = Load(w + column);
        const V c2 = Load(w + 2 * column);
        const V c3 = Load(w + 3 * column);
        Store(data, _mm256_permute2f128_pd(c0, c1, 0x20));
        Store(data + 4, _mm256_permute2f128_pd(c2, c3, 0x20));
        Store(data + rowStride, _mm256_permute2f128_pd(c0, c1, 0x31));
        Store(data + rowStride + 4, _mm256_permute2f128_pd(c2, c3, 0x31));
    }
}

}  // namespace kestrivox::fft::avx2

#else  // no x86: the baseline passes serve alone

namespace kestrivox::fft::avx2 {
void Radix2Combine(double*, int32_t, const double*, bool) {}
void GatherColumns(const double*, int64_t, int32_t, const double*, double*, bool) {}
void ScatterColumns(const double*, double*, int64_t, int32_t) {}
}  // namespace kestrivox::fft::avx2

#endif
