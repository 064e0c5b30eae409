// Complex values in vectors of doubles (GCC vector extensions: SSE2 or AVX
// registers on x86-64, plain scalar code where the target has no vectors).
// Used only inside the generated small-order kernels.
#ifndef KESTRIVOX_FFT_SMALL_COMPLEX_VECTORS_H
#define KESTRIVOX_FFT_SMALL_COMPLEX_VECTORS_H

#include <cstdint>

// Lane selection from one or two vectors with constant indices (into a then b).
// GCC spells it __builtin_shuffle with an index vector; clang only has
// __builtin_shufflevector with the indices as arguments.
#if defined(__clang__)
#define KESTRIVOX_SHUFFLE1(v, T, ...) __builtin_shufflevector(v, v, __VA_ARGS__)
#define KESTRIVOX_SHUFFLE2(a, b, T, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define KESTRIVOX_SHUFFLE1(v, T, ...) __builtin_shuffle(v, T{__VA_ARGS__})
#define KESTRIVOX_SHUFFLE2(a, b, T, ...) __builtin_shuffle(a, b, T{__VA_ARGS__})
#endif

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
[[gnu::always_inline]] inline V2 Swap(V2 v) { return KESTRIVOX_SHUFFLE1(v, V2Bits, 1, 0); }

// (a0, b0) and (a1, b1): regroups two lanes-by-part vectors into two complex values.
[[gnu::always_inline]] inline V2 LowHalves(V2 a, V2 b) { return KESTRIVOX_SHUFFLE2(a, b, V2Bits, 0, 2); }
[[gnu::always_inline]] inline V2 HighHalves(V2 a, V2 b) { return KESTRIVOX_SHUFFLE2(a, b, V2Bits, 1, 3); }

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

#if defined(__x86_64__)
// Two complex values in one four-double vector, for the kernels that run only
// on processors with AVX; every helper is compiled for AVX and inlined there.
using V4 = double __attribute__((vector_size(32)));
using V4Bits = int64_t __attribute__((vector_size(32)));

[[gnu::target("avx"), gnu::always_inline]] inline V4 Load4(const double* p) {
    V4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::target("avx"), gnu::always_inline]] inline void Store4(double* p, V4 v) { __builtin_memcpy(p, &v, sizeof v); }

// (re0, im0, re1, im1) -> (im0, re0, im1, re1)
[[gnu::target("avx"), gnu::always_inline]] inline V4 Swap(V4 v) { return KESTRIVOX_SHUFFLE1(v, V4Bits, 1, 0, 3, 2); }

// i v and -i v for both complex values.
[[gnu::target("avx"), gnu::always_inline]] inline V4 MulPlusI(V4 v) {
    return reinterpret_cast<V4>(reinterpret_cast<V4Bits>(Swap(v)) ^ V4Bits{INT64_MIN, 0, INT64_MIN, 0});
}
[[gnu::target("avx"), gnu::always_inline]] inline V4 MulMinusI(V4 v) {
    return reinterpret_cast<V4>(reinterpret_cast<V4Bits>(Swap(v)) ^ V4Bits{0, INT64_MIN, 0, INT64_MIN});
}

// Both values times c + i s.
[[gnu::target("avx"), gnu::always_inline]] inline V4 Rotate(V4 v, double c, double s) {
    return v * c + Swap(v) * V4{-s, s, -s, s};
}

// The low value times c0 + i s0, the high value times c1 + i s1.
[[gnu::target("avx"), gnu::always_inline]] inline V4 RotatePair(V4 v, double c0, double s0, double c1, double s1) {
    return v * V4{c0, c0, c1, c1} + Swap(v) * V4{-s0, s0, -s1, s1};
}

// (a.low, b.low) and (a.high, b.high), the halves being complex values.
[[gnu::target("avx"), gnu::always_inline]] inline V4 EvenHalves(V4 a, V4 b) {
    return KESTRIVOX_SHUFFLE2(a, b, V4Bits, 0, 1, 4, 5);
}
[[gnu::target("avx"), gnu::always_inline]] inline V4 OddHalves(V4 a, V4 b) {
    return KESTRIVOX_SHUFFLE2(a, b, V4Bits, 2, 3, 6, 7);
}
#endif

}  // namespace kestrivox::fft

#undef KESTRIVOX_SHUFFLE1
#undef KESTRIVOX_SHUFFLE2

#endif  // KESTRIVOX_FFT_SMALL_COMPLEX_VECTORS_H
