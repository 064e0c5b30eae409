// Internal: choice between the baseline kernels and the AVX2/FMA kernels.
// The choice is made once per process from the CPU and the environment
// (KESTRIVOX_FFT_BASELINE set to anything but "" or "0" forces the baseline)
// and never changes afterwards; FftUsesVectorKernels reports it to the layers
// above.
#ifndef KESTRIVOX_FFT_SIMD_DISPATCH_H
#define KESTRIVOX_FFT_SIMD_DISPATCH_H

namespace kestrivox::fft {

bool UseAvx2();

// The eight-lane batched inverse and the AVX-512VL build of the kernel passes:
// the vector path on a CPU with AVX-512 (F and VL, enabled by the operating
// system), unless KESTRIVOX_FFT_NO_AVX512 is set to anything but "" or "0"
// (four lanes and the AVX2 build then; the same bits). Chosen once per
// process like the path itself.
bool UseAvx512();

}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_SIMD_DISPATCH_H
