// Test signals and the independent references the tool's output is held to.
#ifndef KESTRIVOX_TESTS_TOOLS_SIGNALS_H
#define KESTRIVOX_TESTS_TOOLS_SIGNALS_H

#include <cmath>
#include <cstdint>
#include <vector>

namespace kestrivox::testing {

inline constexpr double Pi = 3.141592653589793;
inline constexpr int64_t Latency = 1536;
inline constexpr double SpeedOfSound = 343.7;

// A sine with a click train on top, and a non-zero last sample, so the end of
// the delayed signal is visible in every channel.
inline std::vector<double> ClicksAndSine(int64_t length, int32_t rate, double hz = 440.0) {
    std::vector<double> x(static_cast<std::size_t>(length));
    for (int64_t n = 0; n < length; ++n) x[n] = 0.3 * std::sin(2 * Pi * hz * n / rate);
    for (int64_t n = 1000; n < length; n += 4800) x[n] += 0.5;
    x.back() = 0.25;
    return x;
}

inline std::vector<double> Sine(int64_t length, int32_t rate, double hz, double amplitude = 0.5) {
    std::vector<double> x(static_cast<std::size_t>(length));
    for (int64_t n = 0; n < length; ++n) x[n] = amplitude * std::sin(2 * Pi * hz * n / rate);
    return x;
}

// Delay of y relative to a sine of `hz` starting at phase 0, from its
// projections over [first, first + length) (length a whole number of periods).
inline double SineDelay(const std::vector<double>& y, int32_t rate, double hz, int64_t first, int64_t length) {
    const double w = 2 * Pi * hz / rate;
    long double s = 0, c = 0;
    for (int64_t n = first; n < first + length; ++n) {
        s += y[static_cast<std::size_t>(n)] * std::sin(w * n);
        c += y[static_cast<std::size_t>(n)] * std::cos(w * n);
    }
    // y = A sin(w (n - tau)) gives s ~ cos(w tau), c ~ -sin(w tau).
    return std::atan2(static_cast<double>(-c), static_cast<double>(s)) / w;
}

// The phase delay at `hz` of a microphone filter built as the effect's design
// rule says, evaluated in long double: the 2048-point periodic response of a
// delay of D samples, cut to taps -512..511 and shifted by 512. Returns the
// delay in samples without the 512.
inline double DesignedPhaseDelay(double D, int32_t rate, double hz) {
    const long double N = 2048.0L, pi = 3.14159265358979323846264338327950288L;
    const long double w = 2 * pi * hz / rate;
    long double re = 0, im = 0;
    for (int m = 0; m < 1024; ++m) {
        long double n = m - 512;  // time of tap m relative to time zero
        long double h = 1.0L + std::cos(pi * static_cast<long double>(D)) * std::cos(pi * n);
        for (int k = 1; k < 1024; ++k) h += 2 * std::cos(2 * pi * k * (n - static_cast<long double>(D)) / N);
        h /= N;
        // Measured against the ideal delay 512 + D, so the phase does not wrap.
        long double t = m - 512 - static_cast<long double>(D);
        re += h * std::cos(w * t);
        im -= h * std::sin(w * t);
    }
    return D - static_cast<double>(std::atan2(im, re) / w);
}

}  // namespace kestrivox::testing

#endif  // KESTRIVOX_TESTS_TOOLS_SIGNALS_H
