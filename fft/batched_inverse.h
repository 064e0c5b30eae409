// Internal: the inverse transforms of four (AVX2) or eight (AVX-512) products
// of packed spectra at once, one transform per lane of a vector register.
// Each lane runs the scalar algorithm of RealFftInverse from order 10 up
// (product, merge, bit reversal, radix-4 stages, scaling; at orders 7 and 9
// too, where RealFftInverse splits the spectrum otherwise, so the two agree
// there within rounding) on its own microphone, so no butterfly shuffles values between
// lanes; only the loads of the filters and the stores of the kept halves
// transpose 4 x 4 blocks. Both widths give the same bits.
#ifndef KESTRIVOX_FFT_BATCHED_INVERSE_H
#define KESTRIVOX_FFT_BATCHED_INVERSE_H

#include <cstdint>

#include "fft/real_fft.h"

namespace kestrivox::fft {

// Orders the batched inverse supports: M = N/2 a power of 4 from 64 up, so
// every stage is radix 4 (orders 7, 9 and 11).
bool BatchedInverseSupports(int32_t order);

// Doubles of lane-interleaved work area a batch uses: up to 8 lanes x N. The
// public entries' scratch adds N doubles for the outputs of padding lanes.
inline int64_t BatchedWorkDoubles(int32_t order) { return int64_t{8} << order; }

namespace avx2 {
// For lane j < 4: upper[j] (N/2 doubles) = values N/2 .. N - 1 of the inverse
// transform of a[j] x b, scaled by `scale` (1.0 for none). `batch`: the work
// area of BatchedWorkDoubles(order) doubles, apart from every other argument.
// The four upper halves must not overlap one another or any input, except
// that lanes may repeat a filter (padding) when their uppers are distinct or
// point to the same padding block. Call only where UseAvx2() and
// BatchedInverseSupports(spec->order).
void ProductInverseUpperHalves4(const double* const a[4], const double* b, double* const upper[4],
                                const RealFftSpec* spec, double scale, double* batch);

// For lane j < 4: dst[j] (N doubles) = the inverse transform of src[j],
// scaled by `scale`; dst[j] may be src[j]. Otherwise as above.
void InverseWhole4(const double* const src[4], double* const dst[4], const RealFftSpec* spec, double scale,
                   double* batch);

}  // namespace avx2

namespace avx512 {
// As the four-lane forms above, for lanes j < 8. Call only where UseAvx512()
// and BatchedInverseSupports(spec->order).
void ProductInverseUpperHalves8(const double* const a[8], const double* b, double* const upper[8],
                                const RealFftSpec* spec, double scale, double* batch);
void InverseWhole8(const double* const src[8], double* const dst[8], const RealFftSpec* spec, double scale,
                   double* batch);
}  // namespace avx512

}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_BATCHED_INVERSE_H
