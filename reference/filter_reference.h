// Independent long-double references for the array and effect tests: the
// steering filter's taps computed from the delay alone by the plain sum of
// the filter formula (exact to long double; stream_model.h has the closed
// form the validator needs for speed, checked against this sum), the taps
// behind a 2048-point packed spectrum and back, direct convolution, and error
// measures for failure messages.
#ifndef KESTRIVOX_REFERENCE_FILTER_REFERENCE_H
#define KESTRIVOX_REFERENCE_FILTER_REFERENCE_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrivox::reference {

inline constexpr int TransformPoints = 2048;
inline constexpr int KeptTaps = 1024;
inline constexpr int CentreTap = 512;
inline constexpr long double PiL = 3.141592653589793238462643383279502884L;

// cos and sin of 2 pi j / 2048 for j = 0 .. 2047, in long double.
struct UnitCircle {
    std::vector<long double> c, s;
    UnitCircle() : c(TransformPoints), s(TransformPoints) {
        for (int j = 0; j < TransformPoints; ++j) {
            c[j] = std::cos(2.0L * PiL * j / TransformPoints);
            s[j] = std::sin(2.0L * PiL * j / TransformPoints);
        }
    }
};

inline const UnitCircle& Circle() {
    static const UnitCircle circle;
    return circle;
}

// The 1024 taps of the delay filter for a delay of `delaySamples`: the
// 2048-point periodic response with spectrum 1, e^{-i w_k D} (k = 1 .. 1023),
// the real part of the bin-1024 term, rotated by 512 and cut to 1024 taps.
inline std::vector<long double> ReferenceDelayTaps(long double delaySamples) {
    const UnitCircle& u = Circle();
    const long double nyquist = std::cos(PiL * delaySamples);
    std::vector<long double> cosPhase(TransformPoints / 2), sinPhase(TransformPoints / 2);
    for (int k = 1; k < TransformPoints / 2; ++k) {
        const long double phase = 2.0L * PiL * k * delaySamples / TransformPoints;
        cosPhase[k] = std::cos(phase);
        sinPhase[k] = std::sin(phase);
    }
    std::vector<long double> h(TransformPoints);
    for (int n = 0; n < TransformPoints; ++n) {
        // h[n] = (1/N) [1 + X_1024 (-1)^n + 2 sum_k cos(2 pi k n / N - phi_k)]
        long double sum = 1.0L + ((n & 1) ? -nyquist : nyquist);
        for (int k = 1; k < TransformPoints / 2; ++k) {
            const int j = static_cast<int>((int64_t{k} * n) % TransformPoints);
            sum += 2.0L * (u.c[j] * cosPhase[k] + u.s[j] * sinPhase[k]);
        }
        h[n] = sum / TransformPoints;
    }
    std::vector<long double> taps(KeptTaps);
    for (int m = 0; m < KeptTaps; ++m) {
        taps[m] = h[(m - CentreTap + TransformPoints) % TransformPoints];
    }
    return taps;
}

// The 2048 time values behind a packed spectrum of 2048 values (long-double
// inverse DFT divided by 2048).
inline std::vector<long double> TapsOfPackedSpectrum(const double* packed) {
    const UnitCircle& u = Circle();
    std::vector<long double> t(TransformPoints);
    for (int m = 0; m < TransformPoints; ++m) {
        long double sum = packed[0] + ((m & 1) ? -1.0L : 1.0L) * packed[TransformPoints - 1];
        for (int k = 1; k < TransformPoints / 2; ++k) {
            const int j = static_cast<int>((int64_t{k} * m) % TransformPoints);
            sum += 2.0L * (packed[2 * k - 1] * u.c[j] - packed[2 * k] * u.s[j]);
        }
        t[m] = sum / TransformPoints;
    }
    return t;
}

// Packed spectrum (2048 values) of `taps` zero-padded to 2048, long double.
inline std::vector<double> PackedSpectrumOf(const std::vector<double>& taps) {
    const UnitCircle& u = Circle();
    std::vector<double> packed(TransformPoints);
    for (int k = 0; k <= TransformPoints / 2; ++k) {
        long double re = 0.0L, im = 0.0L;
        for (std::size_t n = 0; n < taps.size(); ++n) {
            const int j = static_cast<int>((int64_t{k} * static_cast<int64_t>(n)) % TransformPoints);
            re += taps[n] * u.c[j];
            im -= taps[n] * u.s[j];
        }
        if (k == 0) {
            packed[0] = static_cast<double>(re);
        } else if (k == TransformPoints / 2) {
            packed[TransformPoints - 1] = static_cast<double>(re);
        } else {
            packed[2 * k - 1] = static_cast<double>(re);
            packed[2 * k] = static_cast<double>(im);
        }
    }
    return packed;
}

// y[n] = sum_m taps[m] x[n - m], x taken as zero before its start.
inline std::vector<double> ConvolveDirect(const std::vector<double>& x, const std::vector<long double>& taps) {
    std::vector<double> y(x.size());
    for (std::size_t n = 0; n < x.size(); ++n) {
        long double sum = 0.0L;
        const std::size_t last = n < taps.size() - 1 ? n : taps.size() - 1;
        for (std::size_t m = 0; m <= last; ++m) {
            sum += taps[m] * x[n - m];
        }
        y[n] = static_cast<double>(sum);
    }
    return y;
}

// Error of `got` against `want` relative to the rms of `want`, in dB
// (-inf for an exact match; 0 dB when `want` is silent and `got` is not).
template <typename A, typename B>
double RelativeErrorDb(const A& got, const B& want, std::size_t count) {
    long double err = 0.0L, ref = 0.0L;
    for (std::size_t i = 0; i < count; ++i) {
        const long double d = static_cast<long double>(got[i]) - static_cast<long double>(want[i]);
        err += d * d;
        ref += static_cast<long double>(want[i]) * static_cast<long double>(want[i]);
    }
    if (err == 0.0L) {
        return -INFINITY;
    }
    if (ref == 0.0L) {
        return 0.0;
    }
    return static_cast<double>(10.0L * std::log10(err / ref));
}

// Largest absolute difference.
template <typename A, typename B>
double MaxAbsError(const A& got, const B& want, std::size_t count) {
    long double worst = 0.0L;
    for (std::size_t i = 0; i < count; ++i) {
        const long double d = std::fabs(static_cast<long double>(got[i]) - static_cast<long double>(want[i]));
        if (d > worst) {
            worst = d;
        }
    }
    return static_cast<double>(worst);
}

// Deterministic test signal: uniform in [-1, 1) from a 64-bit LCG.
inline std::vector<double> NoiseSignal(std::size_t count, uint64_t seed) {
    std::vector<double> x(count);
    uint64_t state = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    for (double& v : x) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        v = static_cast<double>(state >> 11) / 4503599627370496.0 - 1.0;
    }
    return x;
}

}  // namespace kestrivox::reference

#endif  // KESTRIVOX_REFERENCE_FILTER_REFERENCE_H
