// The real transforms of orders 0 to 6, after the argument checks: a table of
// one path per order and scaling, each straight to its kernel, which reads and
// writes the packed spectrum itself (orders 0 to 5), or to the 32-point complex
// kernel with the split or merge step of order 6; a scaled path runs the
// kernel's scaled twin.
#include "fft/avx2/stages.h"
#include "fft/scalar/packed_layout.h"
#include "fft/simd_dispatch.h"
#include "fft/small/kernels.h"
#include "fft/transform_stages.h"

// As in small/kernels.cpp: the kernels' vectors never cross a call.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "fft/small/kernel_bodies.h"

namespace kestrivox::fft {
namespace {

constexpr SpectrumLayout kPacked = SpectrumLayout::Packed;

// The plain kernel of N = 1 copies its one value: in place there is nothing to do.
inline void CopyOne(const double* src, double* dst) {
    if (src != dst) Forward1(src, dst);
}

// Order 6: Z from the 32-point kernel, then the edge bins, the split and the
// rotation into the packed layout (fused on the vector path).
void Forward64(const double* src, double* dst, const RealFftSpec* spec) {
    if (spec->scaleForward == 1) {
        ComplexForward32Scaled(src, dst, spec->scale);
    } else {
        ComplexForward32(src, dst);
    }
    if (UseAvx2()) {
        avx2::ForwardSplitRotate(dst, 32, spec->forwardSplit);
        return;
    }
    ForwardEdgeBins(dst);
    ForwardRealSplit(dst, 32, spec->forwardSplit);
    RotateToPacked(dst, 64);
}

// Order 6: the rearrangement, edge bins and merge into Z' (fused on the
// vector path), then the 32-point inverse kernel.
void Inverse64(const double* src, double* dst, const RealFftSpec* spec) {
    if (UseAvx2()) {
        avx2::InverseRearrangeMerge(src, dst, 32, spec->inverseMerge);
    } else {
        RearrangeEdgeFirst(src, dst, 64);
        InverseEdgeBins(dst);
        InverseRealMerge(dst, 32, spec->inverseMerge);
    }
    if (spec->scaleInverse == 1) {
        ComplexInverse32Scaled(dst, spec->scale);
    } else {
        ComplexInverse32(dst);
    }
}

template <int32_t kOrder, bool kScaled>
FftStatus ForwardPath(const double* src, double* dst, const RealFftSpec* spec) {
    [[maybe_unused]] const double f = spec->scale;
    if constexpr (kOrder == 0) {
        if constexpr (kScaled)
            Forward1Scaled(src, dst, f);
        else
            CopyOne(src, dst);
    } else if constexpr (kOrder == 1) {
        if constexpr (kScaled)
            Forward2Scaled(src, dst, f);
        else
            Forward2(src, dst);
    } else if constexpr (kOrder == 2) {
        if constexpr (kScaled)
            Forward4Scaled<kPacked>(src, dst, f);
        else
            Forward4<kPacked>(src, dst);
    } else if constexpr (kOrder == 3) {
        if constexpr (kScaled)
            Forward8Scaled<kPacked>(src, dst, f);
        else
            Forward8<kPacked>(src, dst);
    } else if constexpr (kOrder == 4) {
        if constexpr (kScaled)
            Forward16Scaled<kPacked>(src, dst, f);
        else
            Forward16<kPacked>(src, dst);
    } else if constexpr (kOrder == 5) {
        if constexpr (kScaled)
            Forward32Scaled<kPacked>(src, dst, f);
        else
            Forward32<kPacked>(src, dst);
    } else {
        Forward64(src, dst, spec);
    }
    return FftOk;
}

// At N = 1 and 2 the packed and edge-first layouts coincide and the inverse
// is the forward kernel itself.
template <int32_t kOrder, bool kScaled>
FftStatus InversePath(const double* src, double* dst, const RealFftSpec* spec) {
    [[maybe_unused]] const double f = spec->scale;
    if constexpr (kOrder == 0) {
        if constexpr (kScaled)
            Forward1Scaled(src, dst, f);
        else
            CopyOne(src, dst);
    } else if constexpr (kOrder == 1) {
        if constexpr (kScaled)
            Forward2Scaled(src, dst, f);
        else
            Forward2(src, dst);
    } else if constexpr (kOrder == 2) {
        if constexpr (kScaled)
            Inverse4Scaled<kPacked>(src, dst, f);
        else
            Inverse4<kPacked>(src, dst);
    } else if constexpr (kOrder == 3) {
        if constexpr (kScaled)
            Inverse8Scaled<kPacked>(src, dst, f);
        else
            Inverse8<kPacked>(src, dst);
    } else if constexpr (kOrder == 4) {
        if constexpr (kScaled)
            Inverse16Scaled<kPacked>(src, dst, f);
        else
            Inverse16<kPacked>(src, dst);
    } else if constexpr (kOrder == 5) {
        if constexpr (kScaled)
            Inverse32Scaled<kPacked>(src, dst, f);
        else
            Inverse32<kPacked>(src, dst);
    } else {
        Inverse64(src, dst, spec);
    }
    return FftOk;
}

}  // namespace

// Entry 2 order + 1 is the scaled path of the order.
const SmallPath kSmallForwardPaths[14] = {
    ForwardPath<0, false>, ForwardPath<0, true>,  ForwardPath<1, false>, ForwardPath<1, true>,  ForwardPath<2, false>,
    ForwardPath<2, true>,  ForwardPath<3, false>, ForwardPath<3, true>,  ForwardPath<4, false>, ForwardPath<4, true>,
    ForwardPath<5, false>, ForwardPath<5, true>,  ForwardPath<6, false>, ForwardPath<6, true>};

const SmallPath kSmallInversePaths[14] = {
    InversePath<0, false>, InversePath<0, true>,  InversePath<1, false>, InversePath<1, true>,  InversePath<2, false>,
    InversePath<2, true>,  InversePath<3, false>, InversePath<3, true>,  InversePath<4, false>, InversePath<4, true>,
    InversePath<5, false>, InversePath<5, true>,  InversePath<6, false>, InversePath<6, true>};

}  // namespace kestrivox::fft
