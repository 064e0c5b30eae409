// Steering filters with the taps in closed form: the inverse transform of a
// delay spectrum is the periodic interpolation kernel of its delay
// (delay_kernel.h), so each filter costs its 1024 kept taps from tables and
// one forward transform, written once. The filters equal those of
// DesignSteeringFilters within rounding: the exact design forms each bin's
// phase as a product of doubles, with an error of a few eps x |phase|, and
// the kernel's delay carries the same relative error; the rest is the
// transforms' and the kernel's own rounding.
#ifndef KESTRIVOX_ARRAY_BATCHED_DESIGN_H
#define KESTRIVOX_ARRAY_BATCHED_DESIGN_H

#include <cstdint>

#include "fft/real_fft.h"

namespace kestrivox::array {

// Doubles of the scratch the design uses: the zero-padded taps and one
// spectrum.
inline constexpr int64_t BatchedDesignScratchDoubles = 2 * 2048;

// As DesignSteeringFilters (null filters skipped), with `scratch` of
// BatchedDesignScratchDoubles apart from the filters. On the portable path,
// or with a null scratch, it is DesignSteeringFilters itself, one exact
// filter at a time. [no allocation]
void DesignSteeringFiltersBatched(double* const* filters, int32_t micCount, double spacing, double directionRad,
                                  int32_t sampleRate, const RealFftSpec* spec, void* work, double* scratch);

}  // namespace kestrivox::array

#endif  // KESTRIVOX_ARRAY_BATCHED_DESIGN_H
