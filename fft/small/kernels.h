// Straight-line kernels for the small orders: the whole real transform for
// N = 1 to 32 and the 32-point complex transform at the core of order 6.
// No tables, no trigonometry at run time; every kernel reads all its inputs
// before it writes an output that could overwrite one.
#ifndef KESTRIVOX_FFT_SMALL_KERNELS_H
#define KESTRIVOX_FFT_SMALL_KERNELS_H

#include <cstdint>

#include "fft/real_fft.h"

namespace kestrivox::fft {
// Real input of N = 2^order (order 0..5) to the edge-first spectrum R0, R(N/2), R1, I1, ...; src may equal dst.
void SmallRealForward(int32_t order, const double* src, double* dst);
void SmallRealForwardScaled(int32_t order, const double* src, double* dst, double factor);
// Edge-first spectrum to natural-order real output, in place, order 2..5 (orders 0, 1 use SmallRealForward*).
void SmallRealInverse(int32_t order, double* data);
void SmallRealInverseScaled(int32_t order, double* data, double factor);
// 32-point complex transforms (order 6), natural order in and out; ComplexForward32 src may equal dst.
void ComplexForward32(const double* src, double* dst);
void ComplexForward32Scaled(const double* src, double* dst, double factor);
void ComplexInverse32(double* data);
void ComplexInverse32Scaled(double* data, double factor);
// The whole real transforms of orders 0 to 6, after the argument checks: one
// entry path per order and scaling, so that a transform jumps from its checks
// straight to the path that does its work, with no test of the order or the
// scaling on the way and no stack frame that only the larger kernels need.
// Inline, so that the jump is the only call between the entry and the path.
using SmallPath = FftStatus (*)(const double*, double*, const RealFftSpec*);
extern const SmallPath kSmallForwardPaths[14];
extern const SmallPath kSmallInversePaths[14];
inline FftStatus SmallOrderForward(const double* src, double* dst, const RealFftSpec* spec) {
    return kSmallForwardPaths[2 * spec->order + (spec->scaleForward == 1 ? 1 : 0)](src, dst, spec);
}
inline FftStatus SmallOrderInverse(const double* src, double* dst, const RealFftSpec* spec) {
    return kSmallInversePaths[2 * spec->order + (spec->scaleInverse == 1 ? 1 : 0)](src, dst, spec);
}
}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_SMALL_KERNELS_H
