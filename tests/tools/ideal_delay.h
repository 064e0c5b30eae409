// The ideal band-limited delay a fractional-delay filter is held to: the
// input zero-padded, transformed, turned by the phase ramp e^(-j 2 pi k D / M)
// and transformed back. A plain radix-2 transform of its own, so the
// reference shares nothing with the effect's FFT engine.
#ifndef KESTRIVOX_TESTS_TOOLS_IDEAL_DELAY_H
#define KESTRIVOX_TESTS_TOOLS_IDEAL_DELAY_H

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace kestrivox::testing {

// In-place complex transform of a power-of-two length; inverse unscaled.
inline void RadixTwoTransform(std::vector<std::complex<double>>& a, bool inverse) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    const double pi = 3.14159265358979323846;
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * pi / static_cast<double>(len) * (inverse ? 1 : -1);
        for (std::size_t start = 0; start < n; start += len)
            for (std::size_t k = 0; k < len / 2; ++k) {
                // Twiddles computed directly, not by recurrence, to keep the reference at full precision.
                const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
                const std::complex<double> u = a[start + k], v = a[start + k + len / 2] * w;
                a[start + k] = u + v;
                a[start + k + len / 2] = u - v;
            }
    }
}

// `x` delayed by `delay` samples (any real number) as the band-limited,
// `period`-periodic signal it defines after zero-padding to `period` (a
// power of two): period samples. The Nyquist bin, which a real signal keeps
// real, takes the real part of its turned value.
inline std::vector<double> IdealDelay(const std::vector<double>& x, double delay, std::size_t period) {
    std::vector<std::complex<double>> spectrum(period);
    for (std::size_t n = 0; n < x.size() && n < period; ++n) spectrum[n] = x[n];
    RadixTwoTransform(spectrum, false);
    const double pi = 3.14159265358979323846;
    for (std::size_t k = 0; k < period; ++k) {
        // Bins above half are the negative frequencies k - period.
        const double f =
            k <= period / 2 ? static_cast<double>(k) : static_cast<double>(k) - static_cast<double>(period);
        spectrum[k] *= std::polar(1.0, -2 * pi * f * delay / static_cast<double>(period));
    }
    spectrum[period / 2] = spectrum[period / 2].real();
    RadixTwoTransform(spectrum, true);
    std::vector<double> y(period);
    for (std::size_t n = 0; n < period; ++n) y[n] = spectrum[n].real() / static_cast<double>(period);
    return y;
}

// Noise of `length` samples whose spectrum stops at `bandEdge` of Nyquist,
// tapered by a Hann window so its ends carry no step. Deterministic per seed.
inline std::vector<double> BandLimitedNoise(std::size_t length, double bandEdge, unsigned seed) {
    std::vector<std::complex<double>> spectrum(length);
    unsigned state = seed;
    auto uniform = [&]() {
        state = state * 1664525u + 1013904223u;
        return (static_cast<double>(state >> 8) + 0.5) / 16777216.0;
    };
    const double pi = 3.14159265358979323846;
    const std::size_t edge = static_cast<std::size_t>(bandEdge * static_cast<double>(length / 2));
    for (std::size_t k = 1; k <= edge; ++k) {
        spectrum[k] = std::polar(1.0, 2 * pi * uniform());
        spectrum[length - k] = std::conj(spectrum[k]);
    }
    RadixTwoTransform(spectrum, true);
    std::vector<double> x(length);
    double energy = 0;
    for (std::size_t n = 0; n < length; ++n) {
        const double window = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(n) / static_cast<double>(length));
        x[n] = spectrum[n].real() * window;
        energy += x[n] * x[n];
    }
    const double scale = 0.25 / std::sqrt(energy / static_cast<double>(length));  // rms 0.25
    for (double& v : x) v *= scale;
    return x;
}

}  // namespace kestrivox::testing

#endif  // KESTRIVOX_TESTS_TOOLS_IDEAL_DELAY_H
