// The inverse real transform: packed spectrum to N real values, through the
// merge step into Z' = 2 Z and the M = N/2 point complex inverse transform,
// whose result read as pairs is the real output.
#include <cstring>

#include "fft/kernels.h"
#include "fft/real_fft.h"
#include "fft/simd_dispatch.h"
#include "fft/tables.h"
#include "fft/transform_common.h"
#include "fft/small_kernels.h"

namespace kf = kestrivox::fft;

namespace {

// Packed spectrum into dst as the edge-first spectrum R0, R(N/2), R1, I1, ...
// The Nyquist value is read first, so src may be dst.
void RearrangeEdgeFirst(const double* src, double* dst, int64_t n) {
    if (n == 1) {
        dst[0] = src[0];
        return;
    }
    const double nyquist = src[n - 1];
    if (src != dst) {
        std::memcpy(dst + 2, src + 1, static_cast<size_t>(n - 2) * sizeof(double));
    } else if (kf::UseAvx2()) {
        kf::avx2::ShiftUpOne(dst + 1, n - 2);
    } else {
        // From the top down, so every value is read before its place is written.
        for (int64_t e = n - 3; e >= 1; e -= 2) {
            dst[e + 2] = dst[e + 1];
            dst[e + 1] = dst[e];
        }
    }
    dst[0] = src[0];
    dst[1] = nyquist;
}

// (R0, R(N/2)) becomes Z'[0] = (R0 + R(N/2), R0 - R(N/2)).
void InverseEdgeBins(double* dst) {
    const double r0 = dst[0];
    const double nyquist = dst[1];
    dst[0] = r0 + nyquist;
    dst[1] = r0 - nyquist;
}

FftStatus InverseSmall(double* dst, const RealFftSpec* spec) {
    const int32_t order = spec->order;
    const bool scaled = spec->scaleInverse == 1;
    if (order <= 1) {
        if (scaled) {
            kf::SmallRealForwardScaled(order, dst, dst, spec->scale);
        } else {
            kf::SmallRealForward(order, dst, dst);
        }
    } else if (order <= 5) {
        if (scaled) {
            kf::SmallRealInverseScaled(order, dst, spec->scale);
        } else {
            kf::SmallRealInverse(order, dst);
        }
    } else {
        InverseEdgeBins(dst);
        kf::InverseRealMerge(dst, 32, spec->inverseMerge);
        if (scaled) {
            kf::ComplexInverse32Scaled(dst, spec->scale);
        } else {
            kf::ComplexInverse32(dst);
        }
    }
    return FftOk;
}

}  // namespace

extern "C" {

FftStatus RealFftInverse(const double* src, double* dst, const RealFftSpec* spec, void* workBuffer) {
    const FftStatus checked = kf::CheckTransformArgs(src, dst, spec);
    if (checked != FftOk) return checked;
    const int32_t order = spec->order;
    const int64_t n = int64_t{1} << order;

    kf::WorkArea work;
    if (!work.Acquire(spec, workBuffer)) return FftErrNoMemory;

    const int32_t half = static_cast<int32_t>(n / 2);
    const int32_t m = order - 1;
    if (order >= 7 && kf::UseAvx2()) {
        kf::avx2::InverseRearrangeMerge(src, dst, half, spec->inverseMerge);
    } else {
        RearrangeEdgeFirst(src, dst, n);
        if (order <= 6) return InverseSmall(dst, spec);
        InverseEdgeBins(dst);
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

FftStatus RealFftInverseInPlace(double* srcDst, const RealFftSpec* spec, void* workBuffer) {
    return RealFftInverse(srcDst, srcDst, spec, workBuffer);
}

}  // extern "C"
