// The bit reversal from src into a separate dst for the largest orders, in
// 16 x 16 blocks whose rows are written with streaming stores: dst is far
// larger than the caches, so an ordinary store would first read each of its
// lines from memory only to overwrite them whole.
#include "fft/avx2/streaming_reversal.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)

#include "fft/avx2/complex_pairs.h"
#include "fft/avx2/reversed_counter.h"

namespace kestrivox::fft::avx2 {

namespace {

constexpr int kRev4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

// Index n = (hi, mid, lo) with 4-bit hi and lo reverses to (rev lo, rev mid, rev hi):
// block `mid` (16 runs of 16 values, one run per hi) lands transposed on block rev(mid).
KV_AVX2 void Reverse(const double* src, double* dst, int32_t m) {
    const int64_t hiStride = 2 * (int64_t{1} << (m - 4));  // doubles
    const int32_t bits = m - 8;
    const int64_t count = int64_t{1} << bits;
    const int64_t top = count >> 1;
    alignas(64) double block[16][32];
    int64_t revMid = 0;
    for (int64_t mid = 0; mid < count; ++mid) {
        for (int hi = 0; hi < 16; ++hi) {
            const double* run = src + hi * hiStride + 32 * mid;
            for (int j = 0; j < 32; j += 4) Store(block[hi] + j, Load(run + j));
        }
        for (int loOut = 0; loOut < 16; ++loOut) {
            double* run = dst + loOut * hiStride + 32 * revMid;
            const int lo2 = 2 * kRev4[loOut];
            for (int j = 0; j < 16; j += 2) {
                _mm256_stream_pd(run + 2 * j, Load2(block[kRev4[j]] + lo2, block[kRev4[j + 1]] + lo2));
            }
        }
        AdvanceReversed(revMid, top);
    }
    _mm_sfence();
}

}  // namespace

bool StreamingReversalFits(const double* src, const double* dst, int32_t m) {
    return src != dst && m >= kStreamingReversalMinOrder && (reinterpret_cast<uintptr_t>(dst) & 31) == 0;
}

void StreamingBitReverse(const double* src, double* dst, int32_t m) { Reverse(src, dst, m); }

}  // namespace kestrivox::fft::avx2

#else  // no x86: never chosen

namespace kestrivox::fft::avx2 {
bool StreamingReversalFits(const double*, const double*, int32_t) { return false; }
void StreamingBitReverse(const double*, double*, int32_t) {}
}  // namespace kestrivox::fft::avx2

#endif
