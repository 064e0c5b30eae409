// The flush rule: how much output holds the whole delayed signal. The
// command-line tool uses the same rule, so both produce the same length.
#include <cmath>
#include <cstdint>

#include "capi/kestrivox_host_c.h"

namespace {

constexpr double SpeedOfSound = 343.7;            // m/s, as in the effect's filters
constexpr double Pi = 3.141592653589793;          // the effect's degrees-to-radians factor
constexpr int64_t FilterHalfWidth = 512;          // a fractional delay spreads over all 1024 taps
constexpr double WholeSampleTolerance = 1e-9;     // samples; rounding of the delay formula

// Delay between neighbouring microphones in samples (never negative).
double DelayStep(double spacing, double directionDeg, int32_t rate) {
    return spacing * std::fabs(std::sin(directionDeg * Pi / 180.0)) / SpeedOfSound * rate;
}

}  // namespace

extern "C" double kestrivox_max_delay(int32_t mics, double spacing, double directionDeg, int32_t rate) {
    if (mics < 2) return 0.0;
    return (mics - 1) * DelayStep(spacing, directionDeg, rate);
}

extern "C" int64_t kestrivox_output_length(int64_t inputLength, int32_t mics, double spacing, double directionDeg,
                                           int32_t rate) {
    if (inputLength < 0) return -1;
    double step = mics < 2 ? 0.0 : DelayStep(spacing, directionDeg, rate);
    double largest = kestrivox_max_delay(mics, spacing, directionDeg, rate);
    if (!std::isfinite(largest)) return -1;
    // Every microphone's delay is i x step: all whole numbers exactly when the step is one.
    bool whole = std::fabs(step - std::nearbyint(step)) <= WholeSampleTolerance;
    int64_t tail = KestrivoxLatency +
                   static_cast<int64_t>(whole ? std::nearbyint(largest) : std::ceil(largest - WholeSampleTolerance));
    if (!whole) tail += FilterHalfWidth;
    return inputLength + tail;
}
