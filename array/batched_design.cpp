// Steering filters four microphones at a time. Microphone i's delay spectrum
// is e^(-i k theta_i) with theta_i proportional to i, so inside a run of
// neighbouring microphones each spectrum is the one before times the
// spectrum of one microphone's step: one complex product per bin instead of a
// cosine and a sine. Every 16th microphone starts again from an exact fill,
// so a spectrum is at most 15 products away from one, and each group of
// four's inverse transforms run together in the lanes of one vector transform (the
// forward transforms stay one at a time: the single transform's fused passes
// measured faster than four lanes of plain radix-4 stages).
#include "array/batched_design.h"

#include <cmath>
#include <cstring>

#include "array/phase_trig.h"
#include "array/steering_filters.h"
#include "array/vector_path.h"

namespace kestrivox::array {
namespace {

constexpr int32_t GroupSize = 4;
// Microphones 0, 16, 32, ... start from an exact fill; the others from their
// neighbour, through the groups, so a spectrum is at most 15 products away
// from an exact one.
constexpr int32_t AnchorEvery = 16;

// H[2047] = cos of the bin-1024 phase, as the exact fill forms it.
double NyquistTerm(double delta, int32_t sampleRate) {
    const double phase = static_cast<double>(sampleRate) * RadiansPerMetreHertz * 0.5 * delta;
    double c = 0.0, s = 0.0;
    CosSinPhases(&phase, &c, &s, 1);
    return c;
}

struct Member {
    int32_t mic;
    double* filter;
};

// The last delay spectrum of the group before (its filter is transformed by
// now), and its microphone (-1: none).
struct Carry {
    double* spectrum;
    int32_t mic;
};

// Delay spectra of one group, the inverse transforms, then per filter the
// causal rotation into the zero-padded buffer and the forward transform out
// of place back into the filter.
void DesignGroup(const Member* group, int32_t count, double spacing, double sinDirection, int32_t sampleRate,
                 const double* step, Carry& carry, const RealFftSpec* spec, void* work, double* zeroPadded,
                 double* engineScratch) {
    const double* in[GroupSize] = {};
    double* out[GroupSize] = {};
    const double* previous = carry.spectrum;
    int32_t previousMic = carry.mic;
    for (int32_t j = 0; j < count; ++j) {
        const Member& m = group[j];
        const double delta = PathDifference(m.mic, spacing, sinDirection);
        if (previousMic >= 0 && previousMic + 1 == m.mic && m.mic % AnchorEvery != 0) {
            // e^(-i k theta_(i-1)) x e^(-i k theta_1); the Nyquist term is a
            // real part only, so it is formed directly.
            (void)MulPackedSpectra(previous, step, m.filter, TransformLength);
            m.filter[TransformLength - 1] = NyquistTerm(delta, sampleRate);
        } else {
            FillDelaySpectrum(m.filter, delta, sampleRate);
        }
        previous = m.filter;
        previousMic = m.mic;
        in[j] = m.filter;
        out[j] = m.filter;
    }
    std::memcpy(carry.spectrum, group[count - 1].filter, sizeof(double) * TransformLength);
    carry.mic = group[count - 1].mic;
    (void)RealFftInverseMany(in, out, count, spec, work, engineScratch);
    for (int32_t j = 0; j < count; ++j) {
        // Tap m = h[(m - 512) mod 2048] for m < 1024; the upper half stays zero.
        double* filter = group[j].filter;
        std::memcpy(zeroPadded + FilterCentre, filter, sizeof(double) * FilterCentre);
        std::memcpy(zeroPadded, filter + TransformLength - FilterCentre, sizeof(double) * FilterCentre);
        (void)RealFftForward(zeroPadded, filter, spec, work);
    }
}

}  // namespace

void DesignSteeringFiltersBatched(double* const* filters, int32_t micCount, double spacing, double directionRad,
                                  int32_t sampleRate, const RealFftSpec* spec, void* work, double* scratch) {
    if (filters == nullptr || scratch == nullptr) {
        DesignSteeringFilters(filters, micCount, spacing, directionRad, sampleRate, spec, work, scratch);
        return;
    }
    if (!detail::UseVectorKernels()) {
        // The portable path designs one filter at a time, exactly.
        DesignSteeringFilters(filters, micCount, spacing, directionRad, sampleRate, spec, work, scratch);
        return;
    }
    double* zeroPadded = scratch;
    double* step = scratch + TransformLength;
    Carry carry{scratch + 2 * TransformLength, -1};
    double* engineScratch = scratch + 3 * TransformLength;
    std::memset(zeroPadded + FilterTaps, 0, sizeof(double) * (TransformLength - FilterTaps));
    const double sinDirection = std::sin(directionRad);
    FillDelaySpectrum(step, PathDifference(1, spacing, sinDirection), sampleRate);

    Member group[GroupSize];
    int32_t count = 0;
    for (int32_t mic = 0; mic < micCount; ++mic) {
        if (filters[mic] == nullptr) continue;
        group[count++] = {mic, filters[mic]};
        if (count == GroupSize || mic + 1 == micCount) {
            DesignGroup(group, count, spacing, sinDirection, sampleRate, step, carry, spec, work, zeroPadded,
                        engineScratch);
            count = 0;
        }
    }
    if (count > 0) {
        DesignGroup(group, count, spacing, sinDirection, sampleRate, step, carry, spec, work, zeroPadded,
                    engineScratch);
    }
}

}  // namespace kestrivox::array
