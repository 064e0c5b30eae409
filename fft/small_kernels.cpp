// Entry points of the straight-line small-order kernels. The kernel bodies
// are generated code in the three .inc files below, included into this one
// translation unit so that each dispatch inlines its kernel.
#include "fft/small_kernels.h"

#include "fft/small_kernels_constants.h"

// On a target without vector registers (i386 without SSE) GCC notes that
// passing the two-double vectors by value would differ from an SSE build's
// ABI; they live only inside this file's inlined kernels, so no such call
// crosses a library boundary. (GCC reports it when it emits code, at the
// end of the file, so the setting holds for the whole file.)
#pragma GCC diagnostic ignored "-Wpsabi"

#include "fft/small_kernels_vector.h"

namespace kestrivox::fft {
namespace {

#include "fft/small_kernels_real_forward.inc"
#include "fft/small_kernels_real_inverse.inc"
#include "fft/small_kernels_complex32.inc"

}  // namespace

void SmallRealForward(int32_t order, const double* src, double* dst) {
  switch (order) {
    case 0: Forward1(src, dst); break;
    case 1: Forward2(src, dst); break;
    case 2: Forward4(src, dst); break;
    case 3: Forward8(src, dst); break;
    case 4: Forward16(src, dst); break;
    case 5: Forward32(src, dst); break;
    default: break;
  }
}

void SmallRealForwardScaled(int32_t order, const double* src, double* dst, double factor) {
  switch (order) {
    case 0: Forward1Scaled(src, dst, factor); break;
    case 1: Forward2Scaled(src, dst, factor); break;
    case 2: Forward4Scaled(src, dst, factor); break;
    case 3: Forward8Scaled(src, dst, factor); break;
    case 4: Forward16Scaled(src, dst, factor); break;
    case 5: Forward32Scaled(src, dst, factor); break;
    default: break;
  }
}

// At N = 1 and 2 the inverse is the forward transform itself.
void SmallRealInverse(int32_t order, double* data) {
  switch (order) {
    case 0: Forward1(data, data); break;
    case 1: Forward2(data, data); break;
    case 2: Inverse4(data); break;
    case 3: Inverse8(data); break;
    case 4: Inverse16(data); break;
    case 5: Inverse32(data); break;
    default: break;
  }
}

void SmallRealInverseScaled(int32_t order, double* data, double factor) {
  switch (order) {
    case 0: Forward1Scaled(data, data, factor); break;
    case 1: Forward2Scaled(data, data, factor); break;
    case 2: Inverse4Scaled(data, factor); break;
    case 3: Inverse8Scaled(data, factor); break;
    case 4: Inverse16Scaled(data, factor); break;
    case 5: Inverse32Scaled(data, factor); break;
    default: break;
  }
}

void ComplexForward32(const double* src, double* dst) { ComplexForward32Kernel(src, dst); }

void ComplexForward32Scaled(const double* src, double* dst, double factor) {
  ComplexForward32KernelScaled(src, dst, factor);
}

void ComplexInverse32(double* data) { ComplexInverse32Kernel(data); }

void ComplexInverse32Scaled(double* data, double factor) { ComplexInverse32KernelScaled(data, factor); }

}  // namespace kestrivox::fft
