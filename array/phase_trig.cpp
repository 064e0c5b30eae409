// Scalar path and the one-time choice of the vector path. Built without
// fast-math: the filters depend on these values being the library's.
#include "array/phase_trig.h"

#include <cmath>

#include "array/vector_path.h"

#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
#include "array/phase_trig_internal.h"
#endif

namespace kestrivox::array {
namespace {

void CosSinPhasesScalar(const double* phases, double* cosOut, double* sinOut, int32_t count) {
    for (int32_t j = 0; j < count; ++j) {
        cosOut[j] = std::cos(phases[j]);
        sinOut[j] = std::sin(phases[j]);
    }
}

using CosSinKernel = void (*)(const double*, double*, double*, int32_t);

CosSinKernel ChooseKernel() {
#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
    if (detail::UseVectorKernels()) {
        return detail::CosSinPhasesAvx2;
    }
#endif
    return CosSinPhasesScalar;
}

// Chosen on first use, which is the first filter design at construction, never
// inside the processing path of an object that already exists.
CosSinKernel Kernel() {
    static const CosSinKernel kernel = ChooseKernel();
    return kernel;
}

}  // namespace

void CosSinPhases(const double* phases, double* cosOut, double* sinOut, int32_t count) {
    if (count > 0) {
        Kernel()(phases, cosOut, sinOut, count);
    }
}

bool PhaseTrigIsVectorised() { return Kernel() != CosSinPhasesScalar; }

}  // namespace kestrivox::array
