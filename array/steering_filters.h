// Delay filters of a uniform linear array: microphone i hears a far-field
// source i x spacing x sin(direction) / 343.7 seconds after microphone 0.
// Each filter is the packed spectrum (2048 values) of a 1024-tap impulse
// response zero-padded to 2048: the 2048-point periodic response of the
// delay, rotated by 512 taps to make it causal and cut to 1024 taps.
#ifndef KESTRIVOX_ARRAY_STEERING_FILTERS_H
#define KESTRIVOX_ARRAY_STEERING_FILTERS_H

#include <cstdint>

#include "fft/real_fft.h"

namespace kestrivox::array {

inline constexpr int32_t BlockLength = 1024;                         // samples per convolution block
inline constexpr int32_t TransformLength = 2048;                     // points of every transform
inline constexpr int32_t FilterTaps = 1024;                          // taps kept of each response
inline constexpr int32_t FilterCentre = 512;                         // tap of a zero delay
inline constexpr double BinSpacing = 0.00048828125;                  // 1 / 2048
inline constexpr double RadiansPerMetreHertz = 0.01828101631416813;  // 2 pi / 343.7 m/s

// Path difference of microphone `mic` in metres: sinDirection x (mic x spacing).
double PathDifference(int32_t mic, double spacing, double sinDirection);

// The delay spectrum: H[0] = 1; H[2k-1], H[2k] = cos, -sin of
// phi_k = k/2048 x rate x 2pi/343.7 x delta for k = 1 .. 1023; H[2047] = cos
// of the phase at bin 1024. The products are formed left to right exactly as
// written. [no allocation]
void FillDelaySpectrum(double* filter, double delta, int32_t sampleRate);

// Fills `filter` (2048 doubles) with the packed spectrum of the delay filter
// for a path difference `delta` at `sampleRate`. Works in place with the
// order-11 spec (scaling InverseByN) and its work buffer; transform statuses
// are ignored. [no allocation]
void DesignSteeringFilter(double* filter, double delta, int32_t sampleRate, const RealFftSpec* spec, void* work);

// The same values, with the rotated response placed in `zeroPadded` (2048
// doubles, apart from the filter, values 1024 to 2047 zero, left zero) and
// transformed from there straight into the filter: no zeroing per filter, and
// the forward transform out of place. [no allocation]
void DesignSteeringFilter(double* filter, double delta, int32_t sampleRate, const RealFftSpec* spec, void* work,
                          double* zeroPadded);

// Designs every microphone's filter, microphone 0 first. `scratch`: null, or
// 2048 doubles apart from the filters that the design may overwrite (it zeroes
// their upper half once, then designs through the form above); the filters
// are the same either way. [no allocation]
void DesignSteeringFilters(double* const* filters, int32_t micCount, double spacing, double directionRad,
                           int32_t sampleRate, const RealFftSpec* spec, void* work, double* scratch = nullptr);

}  // namespace kestrivox::array

#endif  // KESTRIVOX_ARRAY_STEERING_FILTERS_H
