// Internal: the forward real transforms of orders 7 and 8 (N = 128, 256) on
// the vector path, with the complex transform of N/2 points as two or four
// 32-point straight-line kernels joined by one radix-2 or radix-4 pass.
// x86-64 only; call only where UseAvx2() and spec->order is 7 or 8.
#ifndef KESTRIVOX_FFT_AVX2_JOINED_KERNELS_H
#define KESTRIVOX_FFT_AVX2_JOINED_KERNELS_H

#include "fft/real_fft.h"

namespace kestrivox::fft::avx2 {

// src (N values) to the packed spectrum in dst; src may be dst.
void ForwardJoined(const double* src, double* dst, const RealFftSpec* spec);

}  // namespace kestrivox::fft::avx2

#endif  // KESTRIVOX_FFT_AVX2_JOINED_KERNELS_H
