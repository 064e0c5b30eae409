// The closed-form delay kernel against the long-double sum of the filter
// formula, tap by tap, at delays where the closed form is delicate: zero and
// near-zero fractions (the cotangent's pole), integers, fractions next to 1
// and to one half, peaks outside the kept window, and delays up to the
// kernel's limit (the reference takes them modulo 2048, which is exact).
#include "array/delay_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "array/vector_path.h"
#include "reference/filter_reference.h"

namespace {

namespace ka = kestrivox::array;
namespace kr = kestrivox::reference;

TEST(DelayKernel, EveryTapWithinRoundingOfTheLongDoubleSum) {
    if (!ka::detail::UseVectorKernels()) GTEST_SKIP() << "the kernel runs on the vector path only";
    const double delays[] = {
        0.0,    1e-300,      -1e-300,      0x1p-52,      1e-9,          -1e-9,   0.25,        0.5 - 1e-12, 0.5,
        -0.5,   1 - 0x1p-40, 1 - 1e-9,     1.0,          1 + 1e-12,     3.0,     -3.0,        36.766091,   -335.176026,
        511.0,  511.999999,  -512.0,       -512.5,       512.0,         1000.25, 1535.5,      2047.999999, 2048.0,
        4099.3, -12345.6,    0x1p30 + 0.5, 0x1p30 + 1.0, 0x1p40 - 0.75, -0x1p40, 5e11 + 0.125};
    std::vector<double> taps(1024);
    for (double delay : delays) {
        ka::detail::DelayKernelTaps(taps.data(), delay);
        const double reduced = delay - 2048.0 * std::nearbyint(delay / 2048.0);  // exact
        const std::vector<long double> want = kr::ReferenceDelayTaps(reduced);
        double worst = 0.0;
        int worstTap = 0;
        for (int t = 0; t < 1024; ++t) {
            const double err = std::fabs(static_cast<double>(taps[t] - want[t]));
            if (err > worst) {
                worst = err;
                worstTap = t;
            }
        }
        // Taps are at most 1; a few roundings of the table values, the small
        // angle's sine and cosine and the division.
        EXPECT_LT(worst, 4.0 * 0x1p-52) << "delay " << delay << ": tap " << worstTap << " off by " << worst << " (got "
                                        << taps[worstTap] << ")";
    }
}

}  // namespace
