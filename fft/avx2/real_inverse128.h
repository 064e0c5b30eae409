// Internal: the inverse real transforms of orders 7 to 9 (N = 128 to 512) on
// the vector path, splitting the spectrum by decimation in time into
// straight-line kernels. x86-64 only; call only where UseAvx2() and
// spec->order is 7, 8 or 9 (as each function says).
#ifndef KESTRIVOX_FFT_AVX2_REAL_INVERSE128_H
#define KESTRIVOX_FFT_AVX2_REAL_INVERSE128_H

#include "fft/real_fft.h"

namespace kestrivox::fft::avx2 {

// The packed spectrum at src (N values) to x in dst, scaled as the spec asks;
// src may be dst.
void RealInverse128(const double* src, double* dst, const RealFftSpec* spec);

// For order 8 (avx2/real_inverse256.cpp): e (128 values) = the inverse of the
// even bins of the packed 256-point spectrum at src, times f; table: that
// spec's merge table. src is only read.
void EvenBinsInverse128(const double* src, double f, const double* table, double* e);

// The same of the bins 4k of the packed 512-point spectrum (order 9).
void QuarterBinsInverse128(const double* src, double f, const double* table, double* e);

// The packed spectrum of order 8 at src to x in dst, split the same way once
// more; src may be dst.
void RealInverse256(const double* src, double* dst, const RealFftSpec* spec);

// For order 9 (avx2/real_inverse512.cpp): e (256 values) = the inverse of the
// even bins of the packed 512-point spectrum at src, times f, as above.
void EvenBinsInverse256(const double* src, double f, const double* table, double* e);

// The packed spectrum of order 9 at src to x in dst, split once more; src may
// be dst.
void RealInverse512(const double* src, double* dst, const RealFftSpec* spec);

}  // namespace kestrivox::fft::avx2

#endif  // KESTRIVOX_FFT_AVX2_REAL_INVERSE128_H
