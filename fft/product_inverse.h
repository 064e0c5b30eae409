// Internal: the inverse transform of the product of two packed spectra, the
// step a block convolution takes once per filter. On the vector path the
// product is formed bin by bin inside the inverse's first pass, so it is never
// written out and read back; the result is the same, bit for bit, as
// MulPackedSpectra(a, b, dst, N) followed by RealFftInverseInPlace(dst).
#ifndef KESTRIVOX_FFT_PRODUCT_INVERSE_H
#define KESTRIVOX_FFT_PRODUCT_INVERSE_H

#include <cstdint>

#include "fft/real_fft.h"

namespace kestrivox::fft {

// dst = inverse transform of a x b (N = 2^order doubles each, packed layout),
// with the spec's scaling. Statuses: FftErrNullPtr for a null spec, FftErrSpec
// for a spec that is not live (nothing written), then those of
// MulPackedSpectra and of RealFftInverseInPlace. Where dst is a or b, on the
// baseline path, on 32-bit x86 and at orders other than 7 to 11 the two calls
// run as they are. [no allocation up to order 12; any thread]
FftStatus ProductInverse(const double* a, const double* b, double* dst, const RealFftSpec* spec, void* workBuffer);

// The same when only the upper half of the result is wanted: values N/2 to
// N - 1 go to `upper` (N/2 doubles, apart from a, b and scratch); `scratch`
// (N doubles) takes the rest of the work and is left holding intermediate
// values. Same statuses and bits as ProductInverse into scratch followed by a
// copy of its upper half; nothing is written to upper when a status is not
// FftOk. [no allocation up to order 12; any thread]
FftStatus ProductInverseUpperHalf(const double* a, const double* b, double* scratch, double* upper,
                                  const RealFftSpec* spec, void* workBuffer);

namespace avx2 {
// The product a x b (packed, N = 2M) read in place of the packed spectrum by
// the edge-first rearrangement, edge bins and merge into Z' in dst; the
// products round as MulPackedSpectra's vector path rounds them. dst must not
// be a or b. Either table form, M >= 8.
void InverseProductMerge(const double* a, const double* b, double* dst, int32_t M, const double* table);
}  // namespace avx2

}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_PRODUCT_INVERSE_H
