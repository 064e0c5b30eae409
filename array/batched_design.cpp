// Steering filters from the closed-form kernel on the vector path: per
// filter the 1024 kept taps straight into the zero-padded buffer and one
// forward transform out of place into a scratch spectrum, copied into the
// filter. No delay spectrum and no inverse transform; the transform's passes
// stay in the cache, and each filter's memory is written once, in one
// sequential copy (measured faster than the transform writing the cold
// filter itself).
#include "array/batched_design.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "array/steering_filters.h"
#include "array/vector_path.h"

#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
#include "array/delay_kernel.h"
#endif

namespace kestrivox::array {
#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
namespace {

// Samples of delay per radian of the bin-1 phase: 2048 / (2 pi).
constexpr long double SamplesPerBinRadian = 1024.0L / std::numbers::pi_v<long double>;

// The delay of the exact fill's phases, k x BinSpacing x rate x
// RadiansPerMetreHertz x delta at bin k, in samples: formed in long double
// and rounded once, so it carries little more than the rounding of delta.
double DelaySamples(double delta, int32_t sampleRate) {
    const long double phasePerBin = static_cast<long double>(BinSpacing) * static_cast<long double>(sampleRate) *
                                    static_cast<long double>(RadiansPerMetreHertz) * static_cast<long double>(delta);
    return static_cast<double>(phasePerBin * SamplesPerBinRadian);
}

}  // namespace
#endif

void DesignSteeringFiltersBatched(double* const* filters, int32_t micCount, double spacing, double directionRad,
                                  int32_t sampleRate, const RealFftSpec* spec, void* work, double* scratch) {
#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
    if (filters != nullptr && scratch != nullptr && detail::UseVectorKernels()) {
        double* zeroPadded = scratch;
        double* spectrum = scratch + TransformLength;
        std::memset(zeroPadded + FilterTaps, 0, sizeof(double) * (TransformLength - FilterTaps));
        const double sinDirection = std::sin(directionRad);
        for (int32_t mic = 0; mic < micCount; ++mic) {
            double* filter = filters[mic];
            if (filter == nullptr) continue;
            const double delta = PathDifference(mic, spacing, sinDirection);
            const double delay = DelaySamples(delta, sampleRate);
            if (std::fabs(delay) <= detail::DelayKernelLimit) {
                detail::DelayKernelTaps(zeroPadded, delay);
                (void)RealFftForward(zeroPadded, spectrum, spec, work);
                std::memcpy(filter, spectrum, sizeof(double) * TransformLength);
            } else {
                // Beyond the kernel's range, or not finite: the transforms.
                DesignSteeringFilter(filter, delta, sampleRate, spec, work, zeroPadded);
            }
        }
        return;
    }
#endif
    // The portable path designs one filter at a time, exactly.
    DesignSteeringFilters(filters, micCount, spacing, directionRad, sampleRate, spec, work, scratch);
}

}  // namespace kestrivox::array
