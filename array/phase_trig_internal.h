// The vector kernel behind CosSinPhases, built in its own translation unit
// with AVX2 enabled; call it only where the CPU supports AVX2.
#ifndef KESTRIVOX_ARRAY_PHASE_TRIG_INTERNAL_H
#define KESTRIVOX_ARRAY_PHASE_TRIG_INTERNAL_H

#include <cstdint>

namespace kestrivox::array::detail {

void CosSinPhasesAvx2(const double* phases, double* cosOut, double* sinOut, int32_t count);

}  // namespace kestrivox::array::detail

#endif  // KESTRIVOX_ARRAY_PHASE_TRIG_INTERNAL_H
