// Twiddle constants of the straight-line small-order kernels, cos and sin of
// multiples of pi/16, written once with enough digits for a double.
#ifndef KESTRIVOX_FFT_SMALL_TWIDDLE_CONSTANTS_H
#define KESTRIVOX_FFT_SMALL_TWIDDLE_CONSTANTS_H

namespace kestrivox::fft {

inline constexpr double kSqrtHalf = 0.7071067811865476;  // sqrt(1/2) = cos(pi/4)
inline constexpr double kSqrt2 = 1.4142135623730951;     // 2 sqrt(1/2), where a doubled value meets sqrt(1/2)
inline constexpr double kCosPi8 = 0.9238795325112867;    // cos(pi/8)
inline constexpr double kSinPi8 = 0.3826834323650898;    // sin(pi/8)
inline constexpr double kCosPi16 = 0.9807852804032304;   // cos(pi/16)
inline constexpr double kSinPi16 = 0.19509032201612825;  // sin(pi/16)
inline constexpr double kCos3Pi16 = 0.8314696123025452;  // cos(3 pi/16)
inline constexpr double kSin3Pi16 = 0.5555702330196022;  // sin(3 pi/16)

}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_SMALL_TWIDDLE_CONSTANTS_H
