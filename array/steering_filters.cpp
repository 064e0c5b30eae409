#include "array/steering_filters.h"

#include <cmath>
#include <cstring>

#include "array/phase_trig.h"
#include "array/vector_path.h"

#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
#include "array/phase_trig_internal.h"
#endif

namespace kestrivox::array {
namespace {

// Phases are evaluated in runs of this many bins to keep the stack small (the
// design may run inside the processing call).
constexpr int32_t PhaseRun = 64;
constexpr int32_t HalfTransform = TransformLength / 2;

// Tap m of the kept filter is h[(m - 512) mod 2048]; taps 1024 to 2047 are zero.
void RotateAndTruncate(double* filter) {
    std::memcpy(filter + FilterCentre, filter, sizeof(double) * FilterCentre);
    std::memcpy(filter, filter + TransformLength - FilterCentre, sizeof(double) * FilterCentre);
    std::memset(filter + FilterTaps, 0, sizeof(double) * (TransformLength - FilterTaps));
}

}  // namespace

void FillDelaySpectrum(double* filter, double delta, int32_t sampleRate) {
    const double rate = static_cast<double>(sampleRate);
#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
    // The same values in one pass, without the phase and result arrays.
    if (detail::UseVectorKernels()) {
        detail::FillDelaySpectrumAvx2(filter, delta, rate, BinSpacing, RadiansPerMetreHertz);
        return;
    }
#endif
    double phases[PhaseRun];
    double cosines[PhaseRun];
    double sines[PhaseRun];
    filter[0] = 1.0;
    for (int32_t first = 1; first < HalfTransform; first += PhaseRun) {
        const int32_t count = first + PhaseRun <= HalfTransform ? PhaseRun : HalfTransform - first;
        for (int32_t j = 0; j < count; ++j) {
            const double k = static_cast<double>(first + j);
            phases[j] = k * BinSpacing * rate * RadiansPerMetreHertz * delta;
        }
        // The last run has one free slot: it carries the bin-1024 phase.
        int32_t evaluated = count;
        if (first + count == HalfTransform && count < PhaseRun) {
            phases[count] = rate * RadiansPerMetreHertz * 0.5 * delta;
            evaluated = count + 1;
        }
        CosSinPhases(phases, cosines, sines, evaluated);
        double* bins = filter + 2 * first - 1;
        for (int32_t j = 0; j < count; ++j) {
            bins[2 * j] = cosines[j];
            bins[2 * j + 1] = -sines[j];
        }
        if (evaluated > count) {
            filter[TransformLength - 1] = cosines[count];
        }
    }
}

double PathDifference(int32_t mic, double spacing, double sinDirection) {
    return sinDirection * (static_cast<double>(mic) * spacing);
}

void DesignSteeringFilter(double* filter, double delta, int32_t sampleRate, const RealFftSpec* spec, void* work) {
    FillDelaySpectrum(filter, delta, sampleRate);
    (void)RealFftInverseInPlace(filter, spec, work);
    RotateAndTruncate(filter);
    (void)RealFftForwardInPlace(filter, spec, work);
}

void DesignSteeringFilter(double* filter, double delta, int32_t sampleRate, const RealFftSpec* spec, void* work,
                          double* zeroPadded) {
    FillDelaySpectrum(filter, delta, sampleRate);
    (void)RealFftInverseInPlace(filter, spec, work);
    // The rotation of RotateAndTruncate into the scratch, whose zero half is
    // already there; the forward transform brings the filter back.
    std::memcpy(zeroPadded + FilterCentre, filter, sizeof(double) * FilterCentre);
    std::memcpy(zeroPadded, filter + TransformLength - FilterCentre, sizeof(double) * FilterCentre);
    (void)RealFftForward(zeroPadded, filter, spec, work);
}

void DesignSteeringFilters(double* const* filters, int32_t micCount, double spacing, double directionRad,
                           int32_t sampleRate, const RealFftSpec* spec, void* work, double* scratch) {
    if (filters == nullptr) {
        return;
    }
    if (scratch != nullptr) {
        std::memset(scratch + FilterTaps, 0, sizeof(double) * (TransformLength - FilterTaps));
    }
    const double sinDirection = std::sin(directionRad);
    for (int32_t mic = 0; mic < micCount; ++mic) {
        if (filters[mic] == nullptr) {
            continue;
        }
        const double delta = PathDifference(mic, spacing, sinDirection);
        if (scratch != nullptr) {
            DesignSteeringFilter(filters[mic], delta, sampleRate, spec, work, scratch);
        } else {
            DesignSteeringFilter(filters[mic], delta, sampleRate, spec, work);
        }
    }
}

}  // namespace kestrivox::array
