// Internal: the scalar butterflies of the forward split and the inverse merge,
// one bin k and its mirror M - k, in place. The baseline steps run them for
// every bin; the vector steps for the bins left over after their vector loop.
#ifndef KESTRIVOX_FFT_SCALAR_SPLIT_PAIRS_H
#define KESTRIVOX_FFT_SCALAR_SPLIT_PAIRS_H

#include <cstdint>

namespace kestrivox::fft {

// Split butterfly with the pre-halved entry (f, g) = (0.5 cos, 0.5 - 0.5 sin):
// X[k] = 1/2 (Z[k] + conj Z[M-k]) - 1/2 i e^(-2 pi i k / N) (Z[k] - conj Z[M-k]), and its mirror.
inline void SplitPair(double* __restrict data, int32_t M, int32_t k, double f, double g) {
    double* a = data + 2 * k;
    double* b = data + 2 * (M - k);
    const double ar = a[0], ai = a[1], br = b[0], bi = b[1];
    const double s = ai + bi;
    const double d = ar - br;
    const double h = f * s + g * d;
    const double p = g * s - f * d;
    a[0] = br + h;
    b[0] = ar - h;
    a[1] = p - bi;
    b[1] = p - ai;
}

// Merge butterfly, w = (cos, -sin):
// Z'[k] = (X[k] + conj X[M-k]) + i e^(+2 pi i k / N) (X[k] - conj X[M-k]), and its mirror.
inline void MergePair(double* __restrict data, int32_t M, int32_t k, double wr, double wi) {
    double* a = data + 2 * k;
    double* b = data + 2 * (M - k);
    const double ar = a[0], ai = a[1], br = b[0], bi = b[1];
    const double s = ar + br;
    const double d = ar - br;
    const double t = ai + bi;
    const double u = ai - bi;
    const double h = wi * d - wr * t;
    const double e = wr * d + wi * t;
    a[0] = s + h;
    a[1] = u + e;
    b[0] = s - h;
    b[1] = e - u;
}

}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_SCALAR_SPLIT_PAIRS_H
