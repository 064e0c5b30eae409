// The steering filters seen through the host: an impulse at sample 0 comes
// out as each microphone's 1024 taps, one block later.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "reference/filter_reference.h"
#include "tests/module/effect_fixture.h"

namespace {

namespace kr = kestrivox::reference;
namespace kt = kestrivox::testing;

// Reads the steering filters back through ordinary processing: a test sets geometry on the host,
// MeasureTaps streams an impulse, and the response is compared with a single tap or a reference
// kernel. Tap 512 stands for zero delay; positive delays move the peak to higher indices and
// negative ones to lower.
class Filters : public kt::EffectTest {
protected:
    // Taps of every microphone: the response to a unit impulse, samples 1024 to 2047.
    std::vector<std::vector<double>> MeasureTaps(int32_t mics) {
        std::vector<double> impulse(3072, 0.0);
        impulse[0] = 1.0;
        // Starts the stream afresh, so the fixed slice below does not depend on what an earlier
        // measurement in the same test left behind.
        host().Reset();
        const auto out = RunStream(impulse, {1024}, mics);
        std::vector<std::vector<double>> taps(static_cast<std::size_t>(mics));
        for (int32_t m = 0; m < mics; ++m) {
            taps[m].assign(out[m].begin() + 1024, out[m].begin() + 2048);
            // Nothing before the block latency.
            for (int n = 0; n < 1024; ++n) EXPECT_EQ(out[m][n], 0.0) << "mic " << m << " sample " << n;
        }
        return taps;
    }
};

::testing::AssertionResult IsSingleTap(const std::vector<double>& taps, int peak, double tolerance) {
    double worst = 0.0;
    for (int n = 0; n < static_cast<int>(taps.size()); ++n) {
        // A peak one tap away from where it belongs gives an error of about 1, far above the
        // tolerances used here.
        const double want = n == peak ? 1.0 : 0.0;
        worst = std::fmax(worst, std::fabs(taps[n] - want));
    }
    if (worst <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not a single tap at " << peak << ": max error " << worst;
}

TEST_F(Filters, DirectionZeroAndMicrophoneZeroAreTheCentreTap) {
    const auto flat = MeasureTaps(4);
    for (int m = 0; m < 4; ++m) EXPECT_TRUE(IsSingleTap(flat[m], 512, 1e-13)) << "direction 0, mic " << m;
    host().SetPropertyDouble(kt::PropDirection, -71.0);
    // With this geometry microphone 1 lies about 330 samples from the centre, but the delay is
    // proportional to the microphone index, so microphone 0 must not move.
    host().SetPropertyDouble(kt::PropSpacing, 2.5);
    EXPECT_TRUE(IsSingleTap(MeasureTaps(4)[0], 512, 1e-13)) << "mic 0 at -71 degrees";
}

TEST_F(Filters, IntegerDelaysAtPlusAndMinusNinety) {
    host().SetPropertyInt(kt::PropMicCount, 12);
    // At this spacing sound needs one sample from one microphone to the next when the sine is 1 or
    // -1, so microphone m is delayed by m samples.
    host().SetPropertyDouble(kt::PropSpacing, 343.7 / 48000.0);
    for (double direction : {90.0, -90.0}) {
        host().SetPropertyDouble(kt::PropDirection, direction);
        const auto taps = MeasureTaps(12);
        for (int m = 0; m < 12; ++m) {
            // Microphone 11 peaks at 523 for 90 degrees and at 501 for -90. The tolerance is wider
            // than for the centre tap because the rounded spacing may leave the delay a hair off
            // an integer.
            EXPECT_TRUE(IsSingleTap(taps[m], direction > 0 ? 512 + m : 512 - m, 1e-9))
                << "direction " << direction << ", mic " << m;
        }
    }
}

TEST_F(Filters, FractionalDelaysMatchTheLongDoubleKernel) {
    const double spacing = 0.023, direction = -38.0;
    host().SetPropertyInt(kt::PropMicCount, 6);
    host().SetPropertyDouble(kt::PropSpacing, spacing);
    host().SetPropertyDouble(kt::PropDirection, direction);
    const auto taps = MeasureTaps(6);
    const long double radians = direction * 3.141592653589793 / 180.0;
    for (int m = 0; m < 6; ++m) {
        // Microphone 1 gets about -1.98 samples and microphone 5 about -9.89, so their taps spread
        // around the peak instead of forming a single one. The angle was rounded to double above;
        // from the sine on, the arithmetic is long double.
        const long double delay = 48000.0L * std::sin(radians) * m * spacing / 343.7L;
        const std::vector<long double> want = kr::ReferenceDelayTaps(delay);
        const double errDb = kr::RelativeErrorDb(taps[m], want, 1024);
        EXPECT_LT(errDb, -270.0) << "mic " << m << " (delay " << static_cast<double>(delay) << "): error " << errDb
                                 << " dB";
    }
}

}  // namespace
