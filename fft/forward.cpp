// The forward real transform: N real values to the packed spectrum, through the
// M = N/2 point complex transform of z[n] = x[2n] + i x[2n+1] and the split step.
#include "fft/avx2/joined_kernels.h"
#include "fft/avx2/stages.h"
#include "fft/real_fft.h"
#include "fft/scalar/packed_layout.h"
#include "fft/simd_dispatch.h"
#include "fft/small/kernels.h"
#include "fft/tables.h"
#include "fft/transform_common.h"
#include "fft/transform_stages.h"

namespace kf = kestrivox::fft;

namespace {

// Orders 7 and up, after the checks. Kept out of line so that the small
// orders' calls skip the frame and register saves this body needs.
[[gnu::noinline]] FftStatus RealFftForwardLarge(const double* src, double* dst, const RealFftSpec* spec,
                                                void* workBuffer) {
    const int32_t order = spec->order;

    kf::WorkArea work;
    if (!work.Acquire(spec, workBuffer)) return FftErrNoMemory;

    const int64_t n = int64_t{1} << order;
    const int32_t half = static_cast<int32_t>(n / 2);
    const int32_t m = order - 1;
    const bool firstPassDone = kf::PermuteHalf(src, dst, half, m, spec, false);
    if (order <= 11) {
        const bool scaled = spec->scaleForward == 1;
        if (firstPassDone) {
            // The scaling rides on the last stage (one product per value, as below).
            kf::avx2::LaterStages(dst, half, spec->radix4Twiddles, false, scaled ? spec->scale : 1.0);
        } else {
            kf::ComplexForwardKernel(dst, half, spec->radix4Twiddles);
            if (scaled) kf::ScaleDoubles(spec->scale, dst, static_cast<int32_t>(n));
        }
    } else if (kf::LevelSplit(m) == 0) {
        if (kf::UseAvx2()) {
            // Order 12: the join rides on the split's pass.
            kf::ForwardTwoBlockLeaves(spec, dst, firstPassDone);
            kf::avx2::ForwardJoinSplitRotate(dst, spec->radix2Combine, spec->forwardSplit);
            return FftOk;
        }
        kf::ForwardTwoBlock(spec, dst, firstPassDone);
    } else {
        kf::ForwardLevelCombine(spec, dst, m, 0, work.Get(), firstPassDone);
    }
    if (kf::UseAvx2()) {
        kf::avx2::ForwardSplitRotate(dst, half, spec->forwardSplit);
    } else {
        kf::ForwardEdgeBins(dst);
        kf::ForwardRealSplit(dst, half, spec->forwardSplit);
        kf::RotateToPacked(dst, n);
    }
    return FftOk;
}

// Orders 7 and up, after the checks: the joined kernels of orders 7 and 8 on
// the vector path, else the body above. Out of line as that body is, so that
// the entry points need no frame for this call of UseAvx2.
[[gnu::noinline]] FftStatus ForwardFromOrder7(const double* src, double* dst, const RealFftSpec* spec,
                                              void* workBuffer) {
#if defined(__x86_64__)
    if ((spec->order == 7 || spec->order == 8) && kf::UseAvx2()) {
        kf::avx2::ForwardJoined(src, dst, spec);
        return FftOk;
    }
#endif
    return RealFftForwardLarge(src, dst, spec, workBuffer);
}

// The checks and the small orders, written into both entry points, so that
// the in-place call does not jump through the out-of-place one.
[[gnu::always_inline]] inline FftStatus ForwardChecked(const double* src, double* dst, const RealFftSpec* spec,
                                                       void* workBuffer) {
    const FftStatus checked = kf::CheckTransformArgs(src, dst, spec);
    if (checked != FftOk) return checked;
    if (spec->order <= 6) return kf::SmallOrderForward(src, dst, spec);
    return ForwardFromOrder7(src, dst, spec, workBuffer);
}

}  // namespace

extern "C" {

FftStatus RealFftForward(const double* src, double* dst, const RealFftSpec* spec, void* workBuffer) {
    return ForwardChecked(src, dst, spec, workBuffer);
}

FftStatus RealFftForwardInPlace(double* srcDst, const RealFftSpec* spec, void* workBuffer) {
    return ForwardChecked(srcDst, srcDst, spec, workBuffer);
}

}  // extern "C"
