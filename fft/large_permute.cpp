// The bit reversal of the level decompositions (complex orders 12 and more),
// fused on the vector path with the first pass of every leaf kernel; out of
// place at the largest orders a plain move with streaming stores instead.
#include "fft/avx2/streaming_reversal.h"
#include "fft/transform_common.h"

namespace kestrivox::fft {

bool PermuteLargeHalf(const double* src, double* dst, int32_t half, int32_t m, const RealFftSpec* spec, bool inverse) {
    if (UseAvx2() && avx2::StreamingReversalFits(src, dst, m)) {
        avx2::StreamingBitReverse(src, dst, m);
        return false;
    }
    if (UseAvx2()) {
        avx2::BlockedPermuteAndFirstPass(src, dst, m, LeafLength(m), spec->radix4Twiddles, inverse);
        return true;
    }
    return BaselineBitReverse(src, dst, half, spec);
}

}  // namespace kestrivox::fft
