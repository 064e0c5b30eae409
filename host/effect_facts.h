// How much output holds the whole delayed signal of every microphone.
#ifndef KESTRIVOX_HOST_EFFECT_FACTS_H
#define KESTRIVOX_HOST_EFFECT_FACTS_H

#include <cstdint>

namespace kestrivox::host {

// One block of 1024 samples plus the filter's centring delay of 512.
inline constexpr int64_t EffectLatency = 1536;
// A fractional delay spreads over all 1024 taps, half of them after the delay.
inline constexpr int64_t FilterHalfWidth = 512;
inline constexpr double SpeedOfSound = 343.7;

// Delay between neighbouring microphones in samples, never negative.
double DelayStep(double spacing, double directionDeg, int32_t rate);
// Signed delay of microphone `mic` relative to microphone 0, in samples.
double MicDelay(int32_t mic, double spacing, double directionDeg, int32_t rate);
// Samples to feed after the input ends: the latency, the largest delay
// (rounded up) and, when the delays are fractional, the filter's half-width.
int64_t FlushLength(int32_t mics, double spacing, double directionDeg, int32_t rate);
// Whether every microphone's delay is a whole number of samples.
bool WholeSampleDelays(int32_t mics, double spacing, double directionDeg, int32_t rate);

}  // namespace kestrivox::host

#endif  // KESTRIVOX_HOST_EFFECT_FACTS_H
