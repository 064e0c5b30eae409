// The closed-form delay kernel of delay_kernel.h with AVX2 and FMA. This file
// alone (with phase_trig_avx2.cpp) is compiled with -mavx2 -mfma.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "array/delay_kernel.h"

namespace kestrivox::array::detail {
namespace {

constexpr int32_t Points = 2048;
constexpr int32_t Taps = 1024;
constexpr int32_t Centre = 512;
constexpr int32_t QuarterTurn = Points / 2;  // table steps of pi / 2
constexpr long double PiL = 3.141592653589793238462643383279502884L;

// cos and sin of pi m / 2048 for m = 0 .. 4095 (a full turn, so the taps of
// one filter read one run without wrapping). Each comes from a sine of an
// angle in [0, pi/2], formed in long double, whose argument has a small
// relative error, so values near zero keep their relative accuracy.
// Filled in place in static storage, once.
struct Circle {
    alignas(64) double cosines[2 * Points];
    alignas(64) double sines[2 * Points];

    Circle() {
        long double quarter[QuarterTurn + 1];
        for (int32_t j = 0; j <= QuarterTurn; ++j) {
            quarter[j] = std::sin(PiL * static_cast<long double>(j) / static_cast<long double>(Points));
        }
        for (int32_t m = 0; m < 2 * Points; ++m) {
            const int32_t j = m % QuarterTurn;
            const long double s = quarter[j];                 // sin of the angle within its quadrant
            const long double co = quarter[QuarterTurn - j];  // its cosine
            // The quadrant turns (sin, cos) by a quarter each time.
            const long double sine[4] = {s, co, -s, -co};
            const long double cosine[4] = {co, -s, -co, s};
            sines[m] = static_cast<double>(sine[m / QuarterTurn]);
            cosines[m] = static_cast<double>(cosine[m / QuarterTurn]);
        }
    }
};

const Circle& Tables() {
    static const Circle circle;
    return circle;
}

}  // namespace

void DelayKernelTaps(double* taps, double delaySamples) {
    const Circle& circle = Tables();
    const double nearest = std::nearbyint(delaySamples);
    const double fraction = delaySamples - nearest;  // exact, in [-1/2, 1/2]
    // n0 mod 2048 (exact: |n0| <= 2^40).
    const int64_t whole = static_cast<int64_t>(nearest);
    const int32_t n0 = static_cast<int32_t>(whole & (Points - 1));
    // Tap t holds h[n], n = t - 512, so m = n - n0 runs up from this.
    const int32_t first = (Points - Centre - n0) & (Points - 1);

    // A fraction that vanishes (or nearly: below 2^-900 its effect is far
    // below any rounding) leaves one tap of weight 1 at n = n0.
    if (std::fabs(fraction) < 0x1p-900) {
        const __m256d zero = _mm256_setzero_pd();
        for (int32_t t = 0; t < Taps; t += 4) _mm256_storeu_pd(taps + t, zero);
        const int32_t peak = (Centre + n0) & (Points - 1);
        if (peak < Taps) taps[peak] = 1.0;
        return;
    }

    const double beta = static_cast<double>(PiL / Points) * fraction;
    const double cb = std::cos(beta);
    const double sb = std::sin(beta);
    // (-1)^(m+1) sin(pi f) / 2048, the sign alternating with t from the
    // parity of m at t = 0.
    const double scale = std::sin(static_cast<double>(PiL) * fraction) / Points;
    const double even = (first & 1) ? scale : -scale;
    const __m256d signs = _mm256_setr_pd(even, -even, even, -even);
    const __m256d vcb = _mm256_set1_pd(cb);
    const __m256d vsb = _mm256_set1_pd(sb);
    const double* cosines = circle.cosines + first;
    const double* sines = circle.sines + first;
    for (int32_t t = 0; t < Taps; t += 4) {
        const __m256d c = _mm256_loadu_pd(cosines + t);
        const __m256d s = _mm256_loadu_pd(sines + t);
        // cos and sin of pi m / 2048 - beta.
        const __m256d num = _mm256_fmadd_pd(c, vcb, _mm256_mul_pd(s, vsb));
        const __m256d den = _mm256_fmsub_pd(s, vcb, _mm256_mul_pd(c, vsb));
        _mm256_storeu_pd(taps + t, _mm256_div_pd(_mm256_mul_pd(signs, num), den));
    }
}

}  // namespace kestrivox::array::detail
