// Internal: the out-of-place bit reversal of the largest complex orders.
#ifndef KESTRIVOX_FFT_AVX2_STREAMING_REVERSAL_H
#define KESTRIVOX_FFT_AVX2_STREAMING_REVERSAL_H

#include <cstdint>

namespace kestrivox::fft::avx2 {

// From this complex order on (real order 22, 32 MiB of values), out of place,
// the destination bypasses the caches; below it the fused move is faster, as
// there the destination stays in a last-level cache of 32 MiB for the passes
// that follow.
inline constexpr int32_t kStreamingReversalMinOrder = 21;

// True when StreamingBitReverse serves this move: src and dst differ, m is at
// least kStreamingReversalMinOrder and dst is 32-byte aligned. UseAvx2() only.
bool StreamingReversalFits(const double* src, const double* dst, int32_t m);
// dst value rev(n) = src value n for the 2^m complex values, written with
// streaming stores; the leaves' first pass is not done.
void StreamingBitReverse(const double* src, double* dst, int32_t m);

}  // namespace kestrivox::fft::avx2

#endif  // KESTRIVOX_FFT_AVX2_STREAMING_REVERSAL_H
