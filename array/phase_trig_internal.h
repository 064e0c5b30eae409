// The vector kernel behind CosSinPhases, built in its own translation unit
// with AVX2 enabled; call it only where the CPU supports AVX2.
#ifndef KESTRIVOX_ARRAY_PHASE_TRIG_INTERNAL_H
#define KESTRIVOX_ARRAY_PHASE_TRIG_INTERNAL_H

#include <cstdint>

namespace kestrivox::array::detail {

void CosSinPhasesAvx2(const double* phases, double* cosOut, double* sinOut, int32_t count);

// The delay spectrum of a steering filter in one pass, the same bits as the
// scalar fill followed by CosSinPhases in runs of 64: for k = 1 .. 1023
// phi_k = k x binSpacing x rate x radiansPerMetreHertz x delta (multiplied in
// that order), H[2k-1] = cos phi_k, H[2k] = -sin phi_k; H[0] = 1 and
// H[2047] = cos(rate x radiansPerMetreHertz x 0.5 x delta). The phases go
// through the kernel four at a time, k = 4j+1 .. 4j+4, the last group being
// bins 1021 to 1023 and the bin-1024 phase, as CosSinPhases groups them.
void FillDelaySpectrumAvx2(double* filter, double delta, double rate, double binSpacing, double radiansPerMetreHertz);

}  // namespace kestrivox::array::detail

#endif  // KESTRIVOX_ARRAY_PHASE_TRIG_INTERNAL_H
