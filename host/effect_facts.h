// The effect's fixed facts, as a host needs them: its latency, the reach of
// its filters, the speed of sound of its geometry, and the flush rule that
// says how much output holds the whole delayed signal. The tool, the C API
// (and through it the Python package), the validator and the benchmarks take
// them from here; the effect itself states them in its own code.
#ifndef KESTRIVOX_HOST_EFFECT_FACTS_H
#define KESTRIVOX_HOST_EFFECT_FACTS_H

#include <cstdint>

namespace kestrivox::host {

// Samples per block of the effect's overlap-save convolution.
inline constexpr int64_t EffectBlockLength = 1024;
// Taps before a zero delay in every filter (a filter's centring delay).
// A fractional delay spreads over all 1024 taps, half of them after the delay.
inline constexpr int64_t FilterHalfWidth = 512;
// Every output lags the input by one block plus the filter's centring delay.
inline constexpr int64_t EffectLatency = EffectBlockLength + FilterHalfWidth;
static_assert(EffectLatency == 1536);
// Metres per second; microphone i hears the input i x spacing x sin(direction) / 343.7 s late.
inline constexpr double SpeedOfSound = 343.7;

// The ranges the effect clamps its settings to (a value outside is stored as
// the nearer end; a NaN spacing or direction is ignored by the effect).
inline constexpr int32_t MinMicCount = 1;
inline constexpr int32_t MaxMicCount = 500;
inline constexpr double MinMicSpacing = 0.0;
inline constexpr double MaxMicSpacing = 100.0;
inline constexpr double MinDirectionDeg = -90.0;
inline constexpr double MaxDirectionDeg = 90.0;

// Delay between neighbouring microphones in samples, never negative.
double DelayStep(double spacing, double directionDeg, int32_t rate);
// Signed delay of microphone `mic` relative to microphone 0, in samples.
double MicDelay(int32_t mic, double spacing, double directionDeg, int32_t rate);
// Largest delay of any microphone behind microphone 0, in samples (0 for one
// microphone), for the settings clamped as FlushLength clamps them.
double MaxDelay(int32_t mics, double spacing, double directionDeg, int32_t rate);
// Whether every microphone's delay is a whole number of samples.
bool WholeSampleDelays(int32_t mics, double spacing, double directionDeg, int32_t rate);
// Samples to feed after the input ends: the latency, the largest delay
// (rounded up) and, when the delays are fractional, the filter's half-width.
// The count, spacing and direction are first clamped as the effect clamps
// them, and a negative rate counts by its size. The spacing and direction
// must not be NaN (OutputLength checks that).
int64_t FlushLength(int32_t mics, double spacing, double directionDeg, int32_t rate);
// Samples of output that hold the whole delayed signal of `inputLength` input
// samples: the input and its flush, for the settings as the effect clamps
// them. -1 for a negative input length, a NaN spacing or direction, or a
// length that int64_t cannot hold.
int64_t OutputLength(int64_t inputLength, int32_t mics, double spacing, double directionDeg, int32_t rate);

}  // namespace kestrivox::host

#endif  // KESTRIVOX_HOST_EFFECT_FACTS_H
