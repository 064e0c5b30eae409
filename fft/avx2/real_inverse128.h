// Internal: the inverse real transform of order 7 (N = 128) on the vector
// path, splitting the spectrum by decimation in time into straight-line
// kernels. x86-64 only; call only where UseAvx2() and spec->order is 7.
#ifndef KESTRIVOX_FFT_AVX2_REAL_INVERSE128_H
#define KESTRIVOX_FFT_AVX2_REAL_INVERSE128_H

#include "fft/real_fft.h"

namespace kestrivox::fft::avx2 {

// The packed spectrum at src (N values) to x in dst, scaled as the spec asks;
// src may be dst.
void RealInverse128(const double* src, double* dst, const RealFftSpec* spec);

}  // namespace kestrivox::fft::avx2

#endif  // KESTRIVOX_FFT_AVX2_REAL_INVERSE128_H
