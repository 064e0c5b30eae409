// The real transforms of orders 0 to 6, around the straight-line kernels:
// the layout moves, the split or merge of order 6 and the scaling choice.
#include "fft/packed_layout.h"
#include "fft/kernels.h"
#include "fft/small_kernels.h"

namespace kestrivox::fft {

FftStatus SmallOrderForward(const double* src, double* dst, const RealFftSpec* spec) {
    const int32_t order = spec->order;
    const int64_t n = int64_t{1} << order;
    if (order <= 5) {
        if (spec->scaleForward == 1) {
            SmallRealForwardScaled(order, src, dst, spec->scale);
        } else {
            SmallRealForward(order, src, dst);
        }
        if (n > 2) RotateToPacked(dst, n);
        return FftOk;
    }
    if (spec->scaleForward == 1) {
        ComplexForward32Scaled(src, dst, spec->scale);
    } else {
        ComplexForward32(src, dst);
    }
    ForwardEdgeBins(dst);
    ForwardRealSplit(dst, 32, spec->forwardSplit);
    RotateToPacked(dst, n);
    return FftOk;
}

FftStatus SmallOrderInverse(const double* src, double* dst, const RealFftSpec* spec) {
    RearrangeEdgeFirst(src, dst, int64_t{1} << spec->order);
    const int32_t order = spec->order;
    const bool scaled = spec->scaleInverse == 1;
    if (order <= 1) {
        if (scaled) {
            SmallRealForwardScaled(order, dst, dst, spec->scale);
        } else {
            SmallRealForward(order, dst, dst);
        }
    } else if (order <= 5) {
        if (scaled) {
            SmallRealInverseScaled(order, dst, spec->scale);
        } else {
            SmallRealInverse(order, dst);
        }
    } else {
        InverseEdgeBins(dst);
        InverseRealMerge(dst, 32, spec->inverseMerge);
        if (scaled) {
            ComplexInverse32Scaled(dst, spec->scale);
        } else {
            ComplexInverse32(dst);
        }
    }
    return FftOk;
}

}  // namespace kestrivox::fft
