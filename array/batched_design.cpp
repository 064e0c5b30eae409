// Steering filters four microphones at a time. Microphone i's delay spectrum
// is e^(-i k theta_i) with theta_i proportional to i, so inside a run of
// neighbouring microphones each spectrum is the one before times the
// spectrum of one microphone's step: one complex product per bin instead of a
// cosine and a sine. Each group of four starts again from an exact fill, so a
// spectrum is at most three products away from one, and the group's four
// inverse transforms run together in the lanes of one vector transform (the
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

// Delay spectra of one group, the inverse transforms, then per filter the
// causal rotation into the zero-padded buffer and the forward transform out
// of place back into the filter.
void DesignGroup(const Member* group, int32_t count, double spacing, double sinDirection, int32_t sampleRate,
                 const double* step, const RealFftSpec* spec, void* work, double* zeroPadded, double* engineScratch) {
    const double* in[GroupSize] = {};
    double* out[GroupSize] = {};
    for (int32_t j = 0; j < count; ++j) {
        const Member& m = group[j];
        const double delta = PathDifference(m.mic, spacing, sinDirection);
        if (j > 0 && group[j - 1].mic + 1 == m.mic) {
            // e^(-i k theta_(i-1)) x e^(-i k theta_1); the Nyquist term is a
            // real part only, so it is formed directly.
            (void)MulPackedSpectra(group[j - 1].filter, step, m.filter, TransformLength);
            m.filter[TransformLength - 1] = NyquistTerm(delta, sampleRate);
        } else {
            FillDelaySpectrum(m.filter, delta, sampleRate);
        }
        in[j] = m.filter;
        out[j] = m.filter;
    }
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
    double* engineScratch = scratch + 2 * TransformLength;
    std::memset(zeroPadded + FilterTaps, 0, sizeof(double) * (TransformLength - FilterTaps));
    const double sinDirection = std::sin(directionRad);
    FillDelaySpectrum(step, PathDifference(1, spacing, sinDirection), sampleRate);

    Member group[GroupSize];
    int32_t count = 0;
    for (int32_t mic = 0; mic < micCount; ++mic) {
        if (filters[mic] == nullptr) continue;
        group[count++] = {mic, filters[mic]};
        if (count == GroupSize || mic + 1 == micCount) {
            DesignGroup(group, count, spacing, sinDirection, sampleRate, step, spec, work, zeroPadded, engineScratch);
            count = 0;
        }
    }
    if (count > 0) {
        DesignGroup(group, count, spacing, sinDirection, sampleRate, step, spec, work, zeroPadded, engineScratch);
    }
}

}  // namespace kestrivox::array
