/*
 * Computes real and complex Fourier transforms in long double. The FFT-based real transforms widen
 * their input to complex, run the shared in-place FFT and then keep or rebuild the half of the
 * spectrum that symmetry leaves independent. Two direct sums reach the same packed results without
 * that FFT. Nothing is scaled, so a forward transform followed by its inverse returns N times the
 * input.
 */
#include "reference/long_double_fft.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace kestrivox::reference {

namespace {
using LComplex = std::complex<long double>;
constexpr long double TwoPi = 6.283185307179586476925286766559005768L;
}  // namespace

void LongDoubleComplexFft(std::vector<LComplex>& a, int sign) {
    const std::size_t n = a.size();
    // Bit-reversed order, then decimation in time over spans 2, 4, ..., N.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        // j is i with its bits reversed, advanced by adding 1 from the top bit down: clear the
        // leading ones, then set the first zero. For N = 8, j runs 4, 2, 6, 1, ...
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Each pair is met twice, so swapping only when i < j keeps the second visit from undoing
        // the first.
        if (i < j) std::swap(a[i], a[j]);
    }
    std::vector<LComplex> w(n / 2);  // W^k = e^(sign 2 pi i k / N)
    for (std::size_t k = 0; k < n / 2; ++k) {
        const long double t = TwoPi * static_cast<long double>(k) / static_cast<long double>(n);
        w[k] = LComplex(std::cos(t), sign * std::sin(t));
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        // One table serves every span, because W^k of span len is entry k N / len: for N = 8 and
        // len = 4, k = 1 reads w[2].
        const std::size_t step = n / len;
        for (std::size_t i = 0; i < n; i += len) {
            for (std::size_t k = 0; k < len / 2; ++k) {
                // (u, v) -> (u + W v, u - W v) with W = e^(sign 2 pi i k / len)
                const LComplex u = a[i + k];
                const LComplex v = a[i + k + len / 2] * w[k * step];
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

std::vector<LComplex> LongDoubleRealSpectrum(const std::vector<double>& x) {
    std::vector<LComplex> a(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) a[i] = LComplex(x[i], 0.0L);
    LongDoubleComplexFft(a, -1);
    a.resize(x.size() / 2 + 1);
    return a;
}

std::vector<long double> LongDoubleForwardPacked(const std::vector<double>& x) {
    const std::size_t n = x.size();
    std::vector<LComplex> a(n);
    for (std::size_t i = 0; i < n; ++i) a[i] = LComplex(x[i], 0.0L);
    LongDoubleComplexFft(a, -1);
    std::vector<long double> out(n);
    out[0] = a[0].real();
    if (n == 1) return out;
    // For N = 8, k = 3 fills out[5] and out[6], leaving out[7] for R(4). Bins 0 and N/2 of real
    // input have no imaginary part, so N slots hold everything.
    for (std::size_t k = 1; k < n / 2; ++k) {
        out[2 * k - 1] = a[k].real();
        out[2 * k] = a[k].imag();
    }
    out[n - 1] = a[n / 2].real();
    return out;
}

std::vector<long double> LongDoubleInversePacked(const std::vector<double>& packed) {
    const std::size_t n = packed.size();
    std::vector<long double> out(n);
    if (n == 1) {
        out[0] = packed[0];
        return out;
    }
    std::vector<LComplex> a(n);
    a[0] = LComplex(packed[0], 0.0L);
    a[n / 2] = LComplex(packed[n - 1], 0.0L);
    for (std::size_t k = 1; k < n / 2; ++k) {
        a[k] = LComplex(packed[2 * k - 1], packed[2 * k]);
        // The conjugate mirror makes the transform's result real, so taking real parts below drops
        // only round-off.
        a[n - k] = std::conj(a[k]);
    }
    LongDoubleComplexFft(a, +1);
    for (std::size_t i = 0; i < n; ++i) out[i] = a[i].real();
    return out;
}

std::vector<long double> LongDoubleDftForwardPacked(const std::vector<double>& x) {
    const int64_t n = static_cast<int64_t>(x.size());
    std::vector<long double> out(x.size());
    for (int64_t k = 0; k <= n / 2; ++k) {
        long double re = 0.0L, im = 0.0L;
        for (int64_t j = 0; j < n; ++j) {
            // The angle has period N in k j, and reducing the integer first keeps t below 2 pi, so
            // large products cost no precision. N = 8, k = 3, j = 7 gives 21 mod 8 = 5.
            const int64_t idx = (k * j) % n;  // exact reduction of the angle
            const long double t = TwoPi * static_cast<long double>(idx) / static_cast<long double>(n);
            re += x[static_cast<std::size_t>(j)] * std::cos(t);
            im -= x[static_cast<std::size_t>(j)] * std::sin(t);
        }
        if (k == 0) {
            out[0] = re;
        } else if (k == n / 2) {
            out[static_cast<std::size_t>(n - 1)] = re;
        } else {
            out[static_cast<std::size_t>(2 * k - 1)] = re;
            out[static_cast<std::size_t>(2 * k)] = im;
        }
    }
    return out;
}

std::vector<long double> LongDoubleDftInversePacked(const std::vector<double>& packed) {
    const int64_t n = static_cast<int64_t>(packed.size());
    std::vector<long double> out(packed.size());
    // Bins 0 and N/2 coincide here, and the loop below would count packed[0] twice.
    if (n == 1) {
        out[0] = packed[0];
        return out;
    }
    for (int64_t j = 0; j < n; ++j) {
        long double sum = static_cast<long double>(packed[0]);
        sum += ((j % 2) == 0 ? 1.0L : -1.0L) * packed[static_cast<std::size_t>(n - 1)];
        for (int64_t k = 1; k < n / 2; ++k) {
            const int64_t idx = (k * j) % n;
            const long double t = TwoPi * static_cast<long double>(idx) / static_cast<long double>(n);
            // Bins k and N - k are conjugates, so together they add twice the real part of X[k]
            // e^(i t).
            sum += 2.0L * (packed[static_cast<std::size_t>(2 * k - 1)] * std::cos(t) -
                           packed[static_cast<std::size_t>(2 * k)] * std::sin(t));
        }
        out[static_cast<std::size_t>(j)] = sum;
    }
    return out;
}

}  // namespace kestrivox::reference
