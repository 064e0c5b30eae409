#include "host/effect_facts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kestrivox::host {

namespace {
constexpr double Pi = 3.141592653589793;       // the effect's degrees-to-radians factor
constexpr double WholeSampleTolerance = 1e-9;  // samples; rounding of the delay formula

// The settings the effect would hold after these writes. The largest delay is
// then at most 499 x 100 / 343.7 x 2^31 samples, far inside int64_t.
struct Geometry {
    int32_t mics;
    double spacing;
    double directionDeg;
    int32_t rate;
};

Geometry Clamped(int32_t mics, double spacing, double directionDeg, int32_t rate) {
    Geometry g{mics, spacing, directionDeg, rate};
    g.mics = std::clamp(mics, MinMicCount, MaxMicCount);
    if (spacing < MinMicSpacing) g.spacing = MinMicSpacing;
    if (spacing > MaxMicSpacing) g.spacing = MaxMicSpacing;
    if (directionDeg < MinDirectionDeg) g.directionDeg = MinDirectionDeg;
    if (directionDeg > MaxDirectionDeg) g.directionDeg = MaxDirectionDeg;
    // A delay of -d samples behind is d samples ahead; the flush covers the spread.
    g.rate = rate == INT32_MIN ? INT32_MAX : rate < 0 ? -rate : rate;
    return g;
}

}  // namespace

double DelayStep(double spacing, double directionDeg, int32_t rate) {
    return spacing * std::fabs(std::sin(directionDeg * Pi / 180.0)) / SpeedOfSound * rate;
}

double MicDelay(int32_t mic, double spacing, double directionDeg, int32_t rate) {
    return mic * spacing * std::sin(directionDeg * Pi / 180.0) / SpeedOfSound * rate;
}

double MaxDelay(int32_t micsAsked, double spacingAsked, double directionAsked, int32_t rateAsked) {
    const auto [mics, spacing, directionDeg, rate] = Clamped(micsAsked, spacingAsked, directionAsked, rateAsked);
    // Stored as a double before it is returned: on i386 the x87 unit would
    // otherwise hand back extra bits, and two calls with the same settings
    // (one of them clamped) could compare unequal.
    volatile double largest = mics < 2 ? 0.0 : (mics - 1) * DelayStep(spacing, directionDeg, rate);
    return largest;
}

// Every microphone's delay is i x step: all whole numbers exactly when the step is one.
bool WholeSampleDelays(int32_t mics, double spacing, double directionDeg, int32_t rate) {
    if (mics < 2) return true;
    double step = DelayStep(spacing, directionDeg, rate);
    return std::fabs(step - std::nearbyint(step)) <= WholeSampleTolerance;
}

int64_t FlushLength(int32_t micsAsked, double spacingAsked, double directionAsked, int32_t rateAsked) {
    const auto [mics, spacing, directionDeg, rate] = Clamped(micsAsked, spacingAsked, directionAsked, rateAsked);
    double largest = MaxDelay(mics, spacing, directionDeg, rate);
    bool whole = WholeSampleDelays(mics, spacing, directionDeg, rate);
    int64_t tail = EffectLatency +
                   static_cast<int64_t>(whole ? std::nearbyint(largest) : std::ceil(largest - WholeSampleTolerance));
    if (!whole) tail += FilterHalfWidth;
    return tail;
}

int64_t OutputLength(int64_t inputLength, int32_t mics, double spacing, double directionDeg, int32_t rate) {
    if (inputLength < 0 || std::isnan(spacing) || std::isnan(directionDeg)) return -1;
    const int64_t flush = FlushLength(mics, spacing, directionDeg, rate);
    if (inputLength > INT64_MAX - flush) return -1;
    return inputLength + flush;
}

}  // namespace kestrivox::host
