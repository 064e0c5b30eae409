#include "host/effect_facts.h"

#include <cmath>

namespace kestrivox::host {

namespace {
constexpr double Pi = 3.141592653589793;       // the effect's degrees-to-radians factor
constexpr double WholeSampleTolerance = 1e-9;  // samples; rounding of the delay formula
}  // namespace

double DelayStep(double spacing, double directionDeg, int32_t rate) {
    return spacing * std::fabs(std::sin(directionDeg * Pi / 180.0)) / SpeedOfSound * rate;
}

double MicDelay(int32_t mic, double spacing, double directionDeg, int32_t rate) {
    return mic * spacing * std::sin(directionDeg * Pi / 180.0) / SpeedOfSound * rate;
}

double MaxDelay(int32_t mics, double spacing, double directionDeg, int32_t rate) {
    return mics < 2 ? 0.0 : (mics - 1) * DelayStep(spacing, directionDeg, rate);
}

// Every microphone's delay is i x step: all whole numbers exactly when the step is one.
bool WholeSampleDelays(int32_t mics, double spacing, double directionDeg, int32_t rate) {
    if (mics < 2) return true;
    double step = DelayStep(spacing, directionDeg, rate);
    return std::fabs(step - std::nearbyint(step)) <= WholeSampleTolerance;
}

int64_t FlushLength(int32_t mics, double spacing, double directionDeg, int32_t rate) {
    double largest = MaxDelay(mics, spacing, directionDeg, rate);
    bool whole = WholeSampleDelays(mics, spacing, directionDeg, rate);
    int64_t tail = EffectLatency +
                   static_cast<int64_t>(whole ? std::nearbyint(largest) : std::ceil(largest - WholeSampleTolerance));
    if (!whole) tail += FilterHalfWidth;
    return tail;
}

int64_t OutputLength(int64_t inputLength, int32_t mics, double spacing, double directionDeg, int32_t rate) {
    if (inputLength < 0) return -1;
    if (!std::isfinite(MaxDelay(mics, spacing, directionDeg, rate))) return -1;
    return inputLength + FlushLength(mics, spacing, directionDeg, rate);
}

}  // namespace kestrivox::host
