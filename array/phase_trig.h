// Cosine and sine of a run of phases, the trigonometry of the exact filter
// design (which, on the vector path, runs the same kernel inside its one-pass
// fill of the delay spectrum: phase_trig_internal.h; the closed-form design
// of batched_design.h needs only three scalar calls per filter).
// On x86-64 with AVX2 and FMA a four-lane kernel does the work (within 2 ulp
// of the C library's scalar functions; see phase_trig_avx2.cpp); elsewhere, or
// when the FFT engine keeps its portable kernels (the environment variable
// KESTRIVOX_FFT_BASELINE set to anything but "" or "0"), the scalar functions
// are used. The choice is made once per process (vector_path.h).
#ifndef KESTRIVOX_ARRAY_PHASE_TRIG_H
#define KESTRIVOX_ARRAY_PHASE_TRIG_H

#include <cstdint>

namespace kestrivox::array {

// cosOut[j] = cos(phases[j]), sinOut[j] = sin(phases[j]) for j < count.
// The three arrays must not overlap. [any thread; no allocation]
void CosSinPhases(const double* phases, double* cosOut, double* sinOut, int32_t count);

// True when CosSinPhases uses the four-lane kernel.
bool PhaseTrigIsVectorised();

}  // namespace kestrivox::array

#endif  // KESTRIVOX_ARRAY_PHASE_TRIG_H
