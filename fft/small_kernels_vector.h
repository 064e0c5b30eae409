// One complex value in one two-double vector (GCC vector extensions: SSE2
// registers on x86-64, plain scalar code where the target has no vectors).
// Used only inside the generated small-order kernels.
#ifndef KESTRIVOX_FFT_SMALL_KERNELS_VECTOR_H
#define KESTRIVOX_FFT_SMALL_KERNELS_VECTOR_H

#include <cstdint>

namespace kestrivox::fft {

using V2 = double __attribute__((vector_size(16)));
using V2Bits = int64_t __attribute__((vector_size(16)));

// Unaligned load and store of (re, im) at p.
[[gnu::always_inline]] inline V2 Load2(const double* p) {
  V2 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
[[gnu::always_inline]] inline void Store2(double* p, V2 v) { __builtin_memcpy(p, &v, sizeof v); }

// (re, im) -> (im, re)
[[gnu::always_inline]] inline V2 Swap(V2 v) { return __builtin_shuffle(v, V2Bits{1, 0}); }

// (a0, b0) and (a1, b1): regroups two lanes-by-part vectors into two complex values.
[[gnu::always_inline]] inline V2 LowHalves(V2 a, V2 b) { return __builtin_shuffle(a, b, V2Bits{0, 2}); }
[[gnu::always_inline]] inline V2 HighHalves(V2 a, V2 b) { return __builtin_shuffle(a, b, V2Bits{1, 3}); }

// (re, -im), exact.
[[gnu::always_inline]] inline V2 Conj(V2 v) {
  return reinterpret_cast<V2>(reinterpret_cast<V2Bits>(v) ^ V2Bits{0, INT64_MIN});
}

// i v = (-im, re) and -i v = (im, -re): a swap and one sign bit, exact.
[[gnu::always_inline]] inline V2 MulPlusI(V2 v) {
  return reinterpret_cast<V2>(reinterpret_cast<V2Bits>(Swap(v)) ^ V2Bits{INT64_MIN, 0});
}
[[gnu::always_inline]] inline V2 MulMinusI(V2 v) {
  return reinterpret_cast<V2>(reinterpret_cast<V2Bits>(Swap(v)) ^ V2Bits{0, INT64_MIN});
}

// v (c + i s) = (c re - s im, c im + s re)
[[gnu::always_inline]] inline V2 Rotate(V2 v, double c, double s) { return v * c + Swap(v) * V2{-s, s}; }

}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_SMALL_KERNELS_VECTOR_H
