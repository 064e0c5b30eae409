// Internal: choice between the baseline kernels and the AVX2/FMA kernels.
// The choice is made once per process from the CPU and the environment
// (KESTRIVOX_FFT_BASELINE set to anything but "" or "0" forces the baseline)
// and never changes afterwards; FftUsesVectorKernels reports it to the layers
// above.
#ifndef KESTRIVOX_FFT_SIMD_DISPATCH_H
#define KESTRIVOX_FFT_SIMD_DISPATCH_H

namespace kestrivox::fft {

bool UseAvx2();

}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_SIMD_DISPATCH_H
