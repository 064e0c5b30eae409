// Internal: the bodies of the straight-line small-order kernels, generated
// code in the .inc files below, for the translation units that inline them
// (each gets its own copy, with internal linkage). Include once, from a .cpp,
// after silencing -Wpsabi (see small/kernels.cpp).
#ifndef KESTRIVOX_FFT_SMALL_KERNEL_BODIES_H
#define KESTRIVOX_FFT_SMALL_KERNEL_BODIES_H

#include "fft/small/complex_vectors.h"
#include "fft/small/spectrum_layout.h"
#include "fft/small/twiddle_constants.h"

namespace kestrivox::fft {
namespace {

// One double read on its own. The inverse transform of N = 2 runs its kernel
// on two values it has just stored one by one; a paired 16-byte load of them,
// which the compiler would otherwise form, has to wait until both stores have
// left the store buffer, several times the cost of the kernel itself.
[[gnu::always_inline]] inline double ReadAlone(const double* p) { return *static_cast<const volatile double*>(p); }

#include "fft/small/complex16.inc"
#include "fft/small/complex32.inc"
#include "fft/small/real_forward.inc"
#include "fft/small/real_inverse.inc"

#if defined(__x86_64__)
#include "fft/small/complex32_avx.inc"
#endif

}  // namespace
}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_SMALL_KERNEL_BODIES_H
