// The choice between the vector kernels of the array simulation (x86-64 with
// AVX2 and FMA) and the portable ones: the FFT engine's choice, made once per
// process.
#ifndef KESTRIVOX_ARRAY_VECTOR_PATH_H
#define KESTRIVOX_ARRAY_VECTOR_PATH_H

namespace kestrivox::array::detail {

// True when the FFT engine runs its vector kernels (FftUsesVectorKernels:
// the CPU has AVX2 and FMA and KESTRIVOX_FFT_BASELINE is unset, empty or "0")
// and the array's own vector kernels are built; always false where they are
// not. The first call asks the engine (filter design at construction makes
// it, before any block is processed); later calls only read the stored answer.
bool UseVectorKernels();

}  // namespace kestrivox::array::detail

#endif  // KESTRIVOX_ARRAY_VECTOR_PATH_H
