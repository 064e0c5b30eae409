// Steering filters designed four microphones at a time: the delay spectra of
// neighbouring microphones by one complex product per bin from an exact one,
// and four inverse transforms per vector transform. The filters equal those
// of DesignSteeringFilters within rounding: a spectrum is at most 15
// products from an exact fill, each adding about one rounding of the product,
// and its phase is a sum of phases where the exact fill forms one product,
// a difference of a few eps x |phase|, which the exact fill's own phase
// rounding has too.
#ifndef KESTRIVOX_ARRAY_BATCHED_DESIGN_H
#define KESTRIVOX_ARRAY_BATCHED_DESIGN_H

#include <cstdint>

#include "fft/real_fft.h"

namespace kestrivox::array {

// Doubles of the scratch the batched design uses: the zero-padded rotation
// buffer, one microphone's step spectrum, the last spectrum of the group
// before, and the engine's batch scratch.
inline constexpr int64_t BatchedDesignScratchDoubles = 3 * 2048 + REAL_FFT_BATCH_SCRATCH_DOUBLES(11);

// As DesignSteeringFilters (null filters skipped), with `scratch` of
// BatchedDesignScratchDoubles apart from the filters. On the portable path,
// or with a null scratch, it is DesignSteeringFilters itself, one exact
// filter at a time. [no allocation]
void DesignSteeringFiltersBatched(double* const* filters, int32_t micCount, double spacing, double directionRad,
                                  int32_t sampleRate, const RealFftSpec* spec, void* work, double* scratch);

}  // namespace kestrivox::array

#endif  // KESTRIVOX_ARRAY_BATCHED_DESIGN_H
