// The one choice between the vector kernels of the array simulation (x86-64
// with AVX2 and FMA) and the portable ones, made once per process.
#ifndef KESTRIVOX_ARRAY_VECTOR_PATH_H
#define KESTRIVOX_ARRAY_VECTOR_PATH_H

namespace kestrivox::array::detail {

// True when the CPU has AVX2 and FMA and KESTRIVOX_FFT_BASELINE is unset, empty
// or "0"; always false where the vector kernels are not built. The first call
// reads the environment (filter design at construction makes it, before any
// block is processed); later calls only read the stored answer.
bool UseVectorKernels();

}  // namespace kestrivox::array::detail

#endif  // KESTRIVOX_ARRAY_VECTOR_PATH_H
