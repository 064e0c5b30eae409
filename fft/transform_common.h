// Internal: pieces both real transform directions share.
#ifndef KESTRIVOX_FFT_TRANSFORM_COMMON_H
#define KESTRIVOX_FFT_TRANSFORM_COMMON_H

#include <cstdint>

#include "fft/avx2/stages.h"
#include "fft/real_fft.h"
#include "fft/simd_dispatch.h"
#include "fft/tables.h"
#include "fft/transform_stages.h"

namespace kestrivox::fft {

// The work area of one transform: the caller's buffer rounded up to 64 bytes,
// or a block obtained here and released by the destructor.
class WorkArea {
public:
    WorkArea() = default;
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;
    ~WorkArea() { FftAlignedFree(owned_); }

    // False when the area had to be allocated and the allocation failed.
    bool Acquire(const RealFftSpec* spec, void* workBuffer) {
        if (spec->workSize <= 0) return true;
        if (workBuffer != nullptr) {
            area_ = reinterpret_cast<double*>(AlignUp64(workBuffer));
            return true;
        }
        owned_ = FftAlignedAlloc(spec->workSize);
        area_ = static_cast<double*>(owned_);
        return owned_ != nullptr;
    }
    double* Get() const { return area_; }

private:
    double* area_ = nullptr;
    void* owned_ = nullptr;
};

// Checks shared by the four transforms: spec, its tag, then src and dst.
inline FftStatus CheckTransformArgs(const double* src, const double* dst, const RealFftSpec* spec) {
    if (spec == nullptr) return FftErrNullPtr;
    if (spec->tag != RealFftLiveTag) return FftErrSpec;
    if (src == nullptr || dst == nullptr) return FftErrNullPtr;
    return FftOk;
}

// The vector path moves the bit reversal in 16 x 16 blocks of cache lines,
// fused with the leaves' first pass, from these many complex values (both in
// place and out of place from 256: faster than the table-driven move there);
// below, out of place, it follows the table, also fused with the first pass.
// All forms give the same permutation.
inline constexpr int32_t kBlockedReversalInPlaceMin = 1 << 8;
inline constexpr int32_t kBlockedReversalCopyMin = 1 << 8;

// The baseline path's permutation: table-driven, no pass fused with it.
inline bool BaselineBitReverse(const double* src, double* dst, int32_t half, const RealFftSpec* spec) {
    if (src != dst) {
        BitReverseCopy(src, dst, half, spec->bitReversal);
    } else {
        BitReverseInPlace(dst, half, spec->bitReversal);
    }
    return false;
}

// The same for the level decompositions (m of 12 and more).
bool PermuteLargeHalf(const double* src, double* dst, int32_t half, int32_t m, const RealFftSpec* spec, bool inverse);

// Bit reversal of the half-length sequence (src may be dst). Returns true when
// the first pass of every leaf kernel ran with it (vector path).
inline bool PermuteHalf(const double* src, double* dst, int32_t half, int32_t m, const RealFftSpec* spec,
                        bool inverse) {
    if (m >= 12) return PermuteLargeHalf(src, dst, half, m, spec, inverse);
    if (UseAvx2()) {
        if (half >= (src == dst ? kBlockedReversalInPlaceMin : kBlockedReversalCopyMin)) {
            avx2::BlockedPermuteAndFirstPass(src, dst, m, LeafLength(m), spec->radix4Twiddles, inverse);
            return true;
        }
        if (src != dst) {
            avx2::PermuteAndFirstPass(src, dst, half, LeafLength(m), spec->radix4Twiddles, inverse);
            return true;
        }
        // In place below the blocked form: the table-driven move into a copy
        // on the stack and back is faster than swaps and a separate first pass.
        static_assert(kBlockedReversalInPlaceMin <= 256, "stack copy sized for up to 128 complex values");
        alignas(64) double staged[2 * 128];
        avx2::PermuteAndFirstPass(src, staged, half, LeafLength(m), spec->radix4Twiddles, inverse);
        __builtin_memcpy(dst, staged, sizeof(double) * 2 * static_cast<size_t>(half));
        return true;
    }
    return BaselineBitReverse(src, dst, half, spec);
}

}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_TRANSFORM_COMMON_H
