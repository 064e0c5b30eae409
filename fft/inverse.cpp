// The inverse real transform: packed spectrum to N real values, through the
// merge step into Z' = 2 Z and the M = N/2 point complex inverse transform,
// whose result read as pairs is the real output (orders 7 to 9 on the vector
// path: their own split of the spectrum into straight-line kernels).
#include "fft/avx2/real_inverse128.h"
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
[[gnu::noinline]] FftStatus RealFftInverseLarge(const double* src, double* dst, const RealFftSpec* spec,
                                                void* workBuffer) {
    const int32_t order = spec->order;
    const int64_t n = int64_t{1} << order;

    kf::WorkArea work;
    if (!work.Acquire(spec, workBuffer)) return FftErrNoMemory;

    const int32_t half = static_cast<int32_t>(n / 2);
    const int32_t m = order - 1;
    if (kf::UseAvx2()) {
        kf::avx2::InverseRearrangeMerge(src, dst, half, spec->inverseMerge);
    } else {
        kf::RearrangeEdgeFirst(src, dst, n);
        kf::InverseEdgeBins(dst);
        kf::InverseRealMerge(dst, half, spec->inverseMerge);
    }
    const bool firstPassDone = kf::PermuteHalf(dst, dst, half, m, spec, true);
    if (order <= 11) {
        const bool scaled = spec->scaleInverse == 1;
        if (firstPassDone) {
            // The scaling rides on the last stage (one product per value, as below).
            kf::avx2::LaterStages(dst, half, spec->radix4Twiddles, true, scaled ? spec->scale : 1.0);
        } else {
            kf::ComplexInverseKernel(dst, half, spec->radix4Twiddles);
            if (scaled) kf::ScaleDoubles(spec->scale, dst, static_cast<int32_t>(n));
        }
    } else if (kf::LevelSplit(m) == 0) {
        kf::InverseTwoBlock(spec, dst, firstPassDone);
    } else {
        kf::InverseLevelCombine(spec, dst, m, 0, work.Get(), firstPassDone);
    }
    return FftOk;
}

// Orders 7 and up, after the checks: the own split of orders 7 to 9 on the
// vector path, else the body above. Out of line as that body is, so that the
// entry points need no frame for this call of UseAvx2.
[[gnu::noinline]] FftStatus InverseFromOrder7(const double* src, double* dst, const RealFftSpec* spec,
                                              void* workBuffer) {
#if defined(__x86_64__)
    if (spec->order <= 9 && kf::UseAvx2()) {
        if (spec->order == 7) {
            kf::avx2::RealInverse128(src, dst, spec);
        } else if (spec->order == 8) {
            kf::avx2::RealInverse256(src, dst, spec);
        } else {
            kf::avx2::RealInverse512(src, dst, spec);
        }
        return FftOk;
    }
#endif
    return RealFftInverseLarge(src, dst, spec, workBuffer);
}

// The checks and the small orders, written into both entry points, so that
// the in-place call does not jump through the out-of-place one.
[[gnu::always_inline]] inline FftStatus InverseChecked(const double* src, double* dst, const RealFftSpec* spec,
                                                       void* workBuffer) {
    const FftStatus checked = kf::CheckTransformArgs(src, dst, spec);
    if (checked != FftOk) return checked;
    if (spec->order <= 6) return kf::SmallOrderInverse(src, dst, spec);
    return InverseFromOrder7(src, dst, spec, workBuffer);
}

}  // namespace

extern "C" {

FftStatus RealFftInverse(const double* src, double* dst, const RealFftSpec* spec, void* workBuffer) {
    return InverseChecked(src, dst, spec, workBuffer);
}

FftStatus RealFftInverseInPlace(double* srcDst, const RealFftSpec* spec, void* workBuffer) {
    return InverseChecked(srcDst, srcDst, spec, workBuffer);
}

}  // extern "C"
