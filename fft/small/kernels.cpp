// Entry points of the straight-line small-order kernels on the edge-first
// spectrum layout, one call per kernel. The whole transforms of the small
// orders inline the same bodies themselves (small/transforms.cpp).
#include "fft/small/kernels.h"

#include "fft/simd_dispatch.h"

// Where the target lacks the vector registers (i386 without SSE; AVX vectors
// in the x86-64 baseline) GCC notes that passing these vectors by value would
// differ from the ABI of a build that has them; they live only inside the
// inlined kernels, so no such call crosses a library boundary. (GCC
// reports it when it emits code, at the end of the file, so the setting holds
// for the whole file.)
#pragma GCC diagnostic ignored "-Wpsabi"

#include "fft/small/kernel_bodies.h"

namespace kestrivox::fft {
namespace {
constexpr SpectrumLayout kEdgeFirst = SpectrumLayout::EdgeFirst;
}  // namespace

void SmallRealForward(int32_t order, const double* src, double* dst) {
    switch (order) {
        case 0: Forward1(src, dst); break;
        case 1: Forward2(src, dst); break;
        case 2: Forward4<kEdgeFirst>(src, dst); break;
        case 3: Forward8<kEdgeFirst>(src, dst); break;
        case 4: Forward16<kEdgeFirst>(src, dst); break;
        case 5: Forward32<kEdgeFirst>(src, dst); break;
        default: break;
    }
}

void SmallRealForwardScaled(int32_t order, const double* src, double* dst, double factor) {
    switch (order) {
        case 0: Forward1Scaled(src, dst, factor); break;
        case 1: Forward2Scaled(src, dst, factor); break;
        case 2: Forward4Scaled<kEdgeFirst>(src, dst, factor); break;
        case 3: Forward8Scaled<kEdgeFirst>(src, dst, factor); break;
        case 4: Forward16Scaled<kEdgeFirst>(src, dst, factor); break;
        case 5: Forward32Scaled<kEdgeFirst>(src, dst, factor); break;
        default: break;
    }
}

// At N = 1 and 2 the inverse is the forward transform itself.
void SmallRealInverse(int32_t order, double* data) {
    switch (order) {
        case 0: Forward1(data, data); break;
        case 1: Forward2(data, data); break;
        case 2: Inverse4<kEdgeFirst>(data, data); break;
        case 3: Inverse8<kEdgeFirst>(data, data); break;
        case 4: Inverse16<kEdgeFirst>(data, data); break;
        case 5: Inverse32<kEdgeFirst>(data, data); break;
        default: break;
    }
}

void SmallRealInverseScaled(int32_t order, double* data, double factor) {
    switch (order) {
        case 0: Forward1Scaled(data, data, factor); break;
        case 1: Forward2Scaled(data, data, factor); break;
        case 2: Inverse4Scaled<kEdgeFirst>(data, data, factor); break;
        case 3: Inverse8Scaled<kEdgeFirst>(data, data, factor); break;
        case 4: Inverse16Scaled<kEdgeFirst>(data, data, factor); break;
        case 5: Inverse32Scaled<kEdgeFirst>(data, data, factor); break;
        default: break;
    }
}

#if defined(__x86_64__)
// The AVX kernels run on the vector path the rest of the engine chose (that
// choice implies AVX); KESTRIVOX_FFT_BASELINE=1 selects the plain kernels here too.
#define KESTRIVOX_IF_AVX(call) \
    if (UseAvx2()) {           \
        call;                  \
        return;                \
    }
#else
#define KESTRIVOX_IF_AVX(call)
#endif

void ComplexForward32(const double* src, double* dst) {
    KESTRIVOX_IF_AVX(ComplexForward32Avx(src, dst))
    ComplexForward32Kernel(src, dst);
}

void ComplexForward32Scaled(const double* src, double* dst, double factor) {
    KESTRIVOX_IF_AVX(ComplexForward32AvxScaled(src, dst, factor))
    ComplexForward32KernelScaled(src, dst, factor);
}

void ComplexInverse32(double* data) {
    KESTRIVOX_IF_AVX(ComplexInverse32Avx(data))
    ComplexInverse32Kernel(data);
}

void ComplexInverse32Scaled(double* data, double factor) {
    KESTRIVOX_IF_AVX(ComplexInverse32AvxScaled(data, factor))
    ComplexInverse32KernelScaled(data, factor);
}

#undef KESTRIVOX_IF_AVX

}  // namespace kestrivox::fft
