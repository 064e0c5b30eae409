// Steering filters against a long-double reference of the truncated periodic
// delay kernel, and the single-tap cases of zero and integer delays.
#include "array/steering_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

#include "array/source_motion.h"
#include "fft/real_fft.h"
#include "reference/filter_reference.h"
#include "tests/array/transform_fixture.h"

namespace {

namespace ka = kestrivox::array;
namespace kr = kestrivox::reference;
namespace kt = kestrivox::testing;

// The base fixture supplies the transform spec and work buffer that the designs share.
class SteeringFilters : public kt::BlockSpecTest {
protected:
    // The 2048 time values of microphone `mic`'s filter.
    std::vector<long double> DesignTaps(int32_t mic, double spacing, double directionDeg, int32_t rate) {
        // The filler 123.0 makes a spectrum value that the design leaves unwritten show up as an
        // error in the taps.
        std::vector<double> filter(2048, 123.0);
        const double delta = ka::PathDifference(mic, spacing, std::sin(ka::DirectionRadians(directionDeg)));
        ka::DesignSteeringFilter(filter.data(), delta, rate, spec_, work_.data());
        // Going back to the time domain in long double keeps the measurement's own rounding well
        // below that of the design.
        return kr::TapsOfPackedSpectrum(filter.data());
    }
};

// Largest |tap| away from `peak`, and the tap at `peak`.
struct SingleTap {
    long double atPeak;
    long double elsewhere;
};
// A peak of -1 matches no index, so all taps then count towards elsewhere and atPeak stays 0.
SingleTap Measure(const std::vector<long double>& taps, int peak) {
    SingleTap m{0.0L, 0.0L};
    for (int i = 0; i < static_cast<int>(taps.size()); ++i) {
        if (i == peak) {
            m.atPeak = taps[i];
        } else if (std::fabs(taps[i]) > m.elsewhere) {
            m.elsewhere = std::fabs(taps[i]);
        }
    }
    return m;
}

struct ZeroDelayCase {
    int32_t mic;
    double spacing;
    double directionDeg;
    int32_t rate;
};

TEST_F(SteeringFilters, ZeroDelayIsOneTapAtTheCentre) {
    // The delay is a product of rate, sine of the direction, microphone index and spacing, so one
    // zero factor is enough to remove it, however large the others are.
    const ZeroDelayCase cases[] = {
        {0, 0.01, 0.0, 48000}, {0, 100.0, 90.0, 48000},  {0, 3.7, -61.0, 44100},  // microphone 0
        {5, 0.01, 0.0, 48000}, {499, 100.0, 0.0, 96000},                          // direction 0
        {7, 0.0, 30.0, 48000}, {3, 0.0, -90.0, 8000},                             // spacing 0
        {3, 0.5, 45.0, 0},     {499, 100.0, 90.0, 0},                             // rate 0
    };
    for (const ZeroDelayCase& c : cases) {
        const std::vector<long double> taps = DesignTaps(c.mic, c.spacing, c.directionDeg, c.rate);
        // The design adds 512 samples to each delay, which puts a zero delay at tap 512 and leaves
        // room for negative delays before it.
        const SingleTap m = Measure(taps, 512);
        EXPECT_NEAR(static_cast<double>(m.atPeak), 1.0, 1e-12)
            << "mic " << c.mic << " spacing " << c.spacing << " dir " << c.directionDeg << " rate " << c.rate;
        EXPECT_LT(static_cast<double>(m.elsewhere), 1e-12)
            << "mic " << c.mic << " spacing " << c.spacing << " dir " << c.directionDeg << " rate " << c.rate;
    }
}

// Spacing 343.7 / rate at +-90 degrees: microphone i is delayed by exactly +-i samples.
TEST_F(SteeringFilters, IntegerDelaysAreSingleTaps) {
    for (int32_t rate : {48000, 44100}) {
        // This spacing is the distance sound travels in one sample, about 7.16 mm at 48000 Hz.
        const double spacing = 343.7 / rate;
        for (double direction : {90.0, -90.0}) {
            for (int32_t mic : {1, 2, 3, 7, 100, 256, 511}) {
                const std::vector<long double> taps = DesignTaps(mic, spacing, direction, rate);
                // Microphone 7 peaks at tap 519 for +90 degrees and at 505 for -90. The largest
                // index, 511, gives taps 1023 and 1, so both peaks are still inside the 1024 kept
                // taps.
                const int peak = direction > 0 ? 512 + mic : 512 - mic;
                const SingleTap m = Measure(taps, peak);
                // The bound is looser than for a zero delay because the spacing is a rounded
                // quotient: the delay misses the integer slightly, and a little of the response
                // leaks into other taps.
                EXPECT_NEAR(static_cast<double>(m.atPeak), 1.0, 1e-9)
                    << "rate " << rate << " dir " << direction << " mic " << mic;
                EXPECT_LT(static_cast<double>(m.elsewhere), 1e-9)
                    << "rate " << rate << " dir " << direction << " mic " << mic;
            }
        }
    }
}

// A delay of 1024 samples puts the whole response outside the kept window.
TEST_F(SteeringFilters, DelayOutsideTheWindowLeavesOnlyTails) {
    const int32_t rate = 48000;
    // The peak would fall at 512 + 1024 = 1536, beyond the last kept tap 1023. The delay is an
    // integer, so the kernel is also practically zero at the taps that remain.
    const std::vector<long double> taps = DesignTaps(1, 1024.0 * 343.7 / rate, 90.0, rate);
    const SingleTap m = Measure(taps, -1);
    EXPECT_LT(static_cast<double>(m.elsewhere), 1e-9);
}

struct FractionalCase {
    int32_t mic;
    double spacing;
    double directionDeg;
    int32_t rate;
    double maxErrorDb;  // relative rms error bound of the 1024 taps
};

void PrintTo(const FractionalCase& c, std::ostream* out) {
    *out << "mic " << c.mic << ", spacing " << c.spacing << " m, " << c.directionDeg << " deg, " << c.rate << " Hz";
}

// The fixture already derives from a GoogleTest class, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class SteeringFractional : public SteeringFilters, public ::testing::WithParamInterface<FractionalCase> {};

TEST_P(SteeringFractional, MatchesTruncatedPeriodicKernel) {
    const FractionalCase& c = GetParam();
    const std::vector<long double> taps = DesignTaps(c.mic, c.spacing, c.directionDeg, c.rate);
    // D = rate x sin(direction) x mic x spacing / 343.7 samples, in long double.
    const long double radians = ka::DirectionRadians(c.directionDeg);
    const long double delay =
        static_cast<long double>(c.rate) * std::sin(radians) * c.mic * static_cast<long double>(c.spacing) / 343.7L;
    const std::vector<long double> want = kr::ReferenceDelayTaps(delay);
    // Only the kept taps enter the relative error. The padding has a target of zero and needs the
    // absolute bound below.
    const double errDb = kr::RelativeErrorDb(taps, want, 1024);
    EXPECT_LT(errDb, c.maxErrorDb) << "delay " << static_cast<double>(delay) << " samples: error " << errDb << " dB";
    // Taps 1024 to 2047 are zero padding.
    double padding = 0.0;
    for (int i = 1024; i < 2048; ++i) {
        padding = std::fmax(padding, static_cast<double>(std::fabs(taps[i])));
    }
    EXPECT_LT(padding, 1e-13) << "delay " << static_cast<double>(delay);
}

// The bounds widen as the delay grows, because a fixed relative rounding of the phase becomes a
// larger absolute error. Near 2e7 neighbouring doubles are 2^-28 apart, about 3.7e-9, and -160 dB
// allows a ratio of 1e-8. At a delay of 612 the peak lies at 512 + 612 = 1124, outside the window,
// so the error is measured against small tails and appears larger.
INSTANTIATE_TEST_SUITE_P(Delays, SteeringFractional,
                         // Bounds leave room for a reference evaluated in plain double
                         // (valgrind runs long double at double precision).
                         ::testing::Values(FractionalCase{3, 0.01, 30.0, 48000, -280.0},    // D ~ 2.1
                                           FractionalCase{1, 0.01, 0.5, 48000, -280.0},     // D ~ 0.012
                                           FractionalCase{7, 0.05, -60.0, 44100, -270.0},   // D ~ -38.9
                                           FractionalCase{2, 0.37, 73.0, 96000, -250.0},    // D ~ 197.6
                                           FractionalCase{31, 0.2, 45.0, 48000, -215.0},    // D ~ 612: tails only
                                           FractionalCase{499, 100.0, 87.0, 48000, -160.0}  // D ~ 7e6, phases ~2e7
                                           ));

TEST_F(SteeringFilters, AllMicrophonesMatchOneAtATime) {
    const int32_t count = 9;
    // The direction is in radians here, as DesignSteeringFilters expects; DesignTaps above takes
    // degrees.
    const double spacing = 0.043, direction = ka::DirectionRadians(-37.0);
    const int32_t rate = 48000;
    std::vector<std::vector<double>> filters(count, std::vector<double>(2048, 5.0));
    std::vector<double*> pointers;
    for (auto& f : filters) pointers.push_back(f.data());
    ka::DesignSteeringFilters(pointers.data(), count, spacing, direction, rate, spec_, work_.data());
    for (int32_t mic = 0; mic < count; ++mic) {
        // The filler differs from the 5.0 used above, so a value that neither design writes cannot
        // pass as equal.
        std::vector<double> single(2048, -1.0);
        ka::DesignSteeringFilter(single.data(), ka::PathDifference(mic, spacing, std::sin(direction)), rate, spec_,
                                 work_.data());
        // The comparison is exact: designing the filters together must not change a single value
        // against designing them alone.
        EXPECT_EQ(single, filters[mic]) << "mic " << mic;
    }
    // Microphone 0's spectrum is the pure 512-tap delay: |H| = 1 in every bin.
    for (int k = 1; k < 1024; ++k) {
        // Bin k keeps its real part at 2k - 1 and its imaginary part at 2k. Bins 0 and 1024 are
        // purely real and stored alone at positions 0 and 2047, so the loop leaves them out.
        const double re = filters[0][2 * k - 1], im = filters[0][2 * k];
        ASSERT_NEAR(re * re + im * im, 1.0, 1e-12) << "bin " << k;
    }
}

// Designing through a scratch buffer (the rotated response transformed out of
// place from a zero-padded buffer) gives the in-place design's bits, whatever
// the scratch held before.
TEST_F(SteeringFilters, ScratchDesignGivesTheInPlaceBits) {
    struct Geometry {
        double spacing, directionDeg;
        int32_t rate;
    };
    // The set covers fractional delays of both signs, delays far beyond the window, zero delays
    // from zero spacing and from zero rate, and delays of whole samples.
    const Geometry geometries[] = {{0.01, 30.0, 48000}, {0.043, -37.0, 44100}, {100.0, 87.0, 192000},
                                   {0.0, 12.0, 48000},  {0.5, 45.0, 0},        {343.7 / 48000.0, 90.0, 48000}};
    const int32_t count = 40;
    for (const Geometry& g : geometries) {
        const double direction = ka::DirectionRadians(g.directionDeg);
        std::vector<std::vector<double>> inPlace(count, std::vector<double>(2048, 5.0));
        // The two sets start from different fillers, so values left unwritten by both designs
        // would count as differences.
        std::vector<std::vector<double>> viaScratch(count, std::vector<double>(2048, -3.0));
        std::vector<double*> a, b;
        for (int32_t m = 0; m < count; ++m) {
            a.push_back(inPlace[m].data());
            b.push_back(viaScratch[m].data());
        }
        // Noise stands for leftovers from earlier use; a design that read the scratch before
        // writing it would give different bits.
        std::vector<double> scratch = kr::NoiseSignal(2048, 3);
        ka::DesignSteeringFilters(a.data(), count, g.spacing, direction, g.rate, spec_, work_.data());
        ka::DesignSteeringFilters(b.data(), count, g.spacing, direction, g.rate, spec_, work_.data(), scratch.data());
        for (int32_t m = 0; m < count; ++m) {
            int differing = 0;
            for (int i = 0; i < 2048; ++i) {
                // Comparing bytes also tells 0.0 from -0.0, which == would treat as equal.
                if (std::memcmp(&inPlace[m][i], &viaScratch[m][i], sizeof(double)) != 0) ++differing;
            }
            EXPECT_EQ(differing, 0) << "spacing " << g.spacing << ", direction " << g.directionDeg << ", rate "
                                    << g.rate << ", mic " << m << ": " << differing << " of 2048 values differ";
        }
        // This half held noise at the start, so zeros here show that the design clears the padding
        // itself and that the out-of-place transform leaves its input padding intact. Samples left
        // there would act as extra taps.
        for (int i = 1024; i < 2048; ++i) ASSERT_EQ(scratch[i], 0.0) << "scratch value " << i;
    }
}

}  // namespace
