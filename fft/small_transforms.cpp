// The real transforms of orders 0 to 6, after the argument checks: one switch
// on the order straight to the kernel, which reads and writes the packed
// spectrum itself (orders 0 to 5), or the 32-point complex kernel with the
// split or merge step of order 6; the scaling choice picks the kernel's twin.
#include "fft/kernels.h"
#include "fft/packed_layout.h"
#include "fft/simd_dispatch.h"
#include "fft/small_kernels.h"

// As in small_kernels.cpp: the kernels' vectors never cross a call.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "fft/small_kernels_bodies.h"

namespace kestrivox::fft {
namespace {

constexpr SpectrumLayout kPacked = SpectrumLayout::Packed;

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

}  // namespace

FftStatus SmallOrderForward(const double* src, double* dst, const RealFftSpec* spec) {
  const double f = spec->scale;
  if (spec->scaleForward == 1) {
    switch (spec->order) {
      case 0: Forward1Scaled(src, dst, f); break;
      case 1: Forward2Scaled(src, dst, f); break;
      case 2: Forward4Scaled<kPacked>(src, dst, f); break;
      case 3: Forward8Scaled<kPacked>(src, dst, f); break;
      case 4: Forward16Scaled<kPacked>(src, dst, f); break;
      case 5: Forward32Scaled<kPacked>(src, dst, f); break;
      default: Forward64(src, dst, spec); break;
    }
  } else {
    switch (spec->order) {
      case 0: Forward1(src, dst); break;
      case 1: Forward2(src, dst); break;
      case 2: Forward4<kPacked>(src, dst); break;
      case 3: Forward8<kPacked>(src, dst); break;
      case 4: Forward16<kPacked>(src, dst); break;
      case 5: Forward32<kPacked>(src, dst); break;
      default: Forward64(src, dst, spec); break;
    }
  }
  return FftOk;
}

// At N = 1 and 2 the packed and edge-first layouts coincide and the inverse
// is the forward kernel itself.
FftStatus SmallOrderInverse(const double* src, double* dst, const RealFftSpec* spec) {
  const double f = spec->scale;
  if (spec->scaleInverse == 1) {
    switch (spec->order) {
      case 0: Forward1Scaled(src, dst, f); break;
      case 1: Forward2Scaled(src, dst, f); break;
      case 2: Inverse4Scaled<kPacked>(src, dst, f); break;
      case 3: Inverse8Scaled<kPacked>(src, dst, f); break;
      case 4: Inverse16Scaled<kPacked>(src, dst, f); break;
      case 5: Inverse32Scaled<kPacked>(src, dst, f); break;
      default: Inverse64(src, dst, spec); break;
    }
  } else {
    switch (spec->order) {
      case 0: Forward1(src, dst); break;
      case 1: Forward2(src, dst); break;
      case 2: Inverse4<kPacked>(src, dst); break;
      case 3: Inverse8<kPacked>(src, dst); break;
      case 4: Inverse16<kPacked>(src, dst); break;
      case 5: Inverse32<kPacked>(src, dst); break;
      default: Inverse64(src, dst, spec); break;
    }
  }
  return FftOk;
}

}  // namespace kestrivox::fft
