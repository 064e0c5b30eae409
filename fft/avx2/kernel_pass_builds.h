// Internal: the two builds of the kernel passes (complex_kernel_passes.inc).
// vex: AVX2 and FMA as such, 16 vector registers. evex (x86-64 only): the
// same code for AVX-512VL's encoding, the same 256-bit instructions with 32
// registers, so that the radix-4 stage pairs and the fused first pass keep
// their values in registers. Lane by lane the same operations, so the same
// bits. The entries of stages.h choose between them; call a build directly
// only to compare them, evex only where UseAvx512() is true.
#ifndef KESTRIVOX_FFT_AVX2_KERNEL_PASS_BUILDS_H
#define KESTRIVOX_FFT_AVX2_KERNEL_PASS_BUILDS_H

#include <cstdint>

namespace kestrivox::fft::avx2::vex {
#include "fft/avx2/complex_kernel_entries.inc"
}  // namespace kestrivox::fft::avx2::vex

namespace kestrivox::fft::avx2::evex {
#include "fft/avx2/complex_kernel_entries.inc"
}  // namespace kestrivox::fft::avx2::evex

#endif  // KESTRIVOX_FFT_AVX2_KERNEL_PASS_BUILDS_H
