// Steering filters from the closed-form kernel against the exact design of
// one filter at a time: within a bound set by the rounding of the phases,
// over geometries from a zero delay to phases of 10^8 radians and at delays
// where the kernel is delicate; null filters skipped; integer delays still
// single taps; the portable path unchanged.
#include "array/batched_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "array/source_motion.h"
#include "array/steering_filters.h"
#include "array/vector_path.h"
#include "fft/real_fft.h"
#include "reference/filter_reference.h"
#include "tests/array/transform_fixture.h"

namespace {

namespace ka = kestrivox::array;
namespace kr = kestrivox::reference;
namespace kt = kestrivox::testing;

struct Geometry {
    double spacing, directionDeg;
    int32_t rate;
};

class BatchedDesign : public kt::BlockSpecTest {
protected:
    std::vector<std::vector<double>> Design(const Geometry& g, int32_t count, bool batched,
                                            const std::vector<bool>& present = {}) {
        std::vector<std::vector<double>> filters(static_cast<std::size_t>(count), std::vector<double>(2048, 7.0));
        std::vector<double*> pointers;
        for (int32_t m = 0; m < count; ++m) {
            const bool here = present.empty() || present[static_cast<std::size_t>(m)];
            pointers.push_back(here ? filters[static_cast<std::size_t>(m)].data() : nullptr);
        }
        std::vector<double> scratch = kr::NoiseSignal(static_cast<std::size_t>(ka::BatchedDesignScratchDoubles), 5);
        const double direction = ka::DirectionRadians(g.directionDeg);
        if (batched) {
            ka::DesignSteeringFiltersBatched(pointers.data(), count, g.spacing, direction, g.rate, spec_, work_.data(),
                                             scratch.data());
        } else {
            ka::DesignSteeringFilters(pointers.data(), count, g.spacing, direction, g.rate, spec_, work_.data());
        }
        return filters;
    }
};

// Largest phase of a microphone's delay spectrum (bin 1024), in radians.
double LargestPhase(int32_t mic, const Geometry& g) {
    const double delta = ka::PathDifference(mic, g.spacing, std::sin(ka::DirectionRadians(g.directionDeg)));
    return std::fabs(1024.0 * ka::BinSpacing * g.rate * ka::RadiansPerMetreHertz * delta);
}

// Each phase is a product of doubles reduced modulo 2 pi, so the exact
// design's spectrum already carries an error of a few eps x |phase| per bin;
// the kernel's delay carries the rounding of the same products. The filters
// differ by the transforms' and the kernel's rounding plus these.
double Bound(int32_t mic, const Geometry& g) { return 2.0e-15 + 32.0 * 0x1p-52 * LargestPhase(mic, g); }

// Root mean square difference of two filters' spectra, whose values are of
// order 1 whatever the delay (a delay outside the kept window leaves a small
// filter, so a relative measure would mislead).
double RmsDifference(const std::vector<double>& got, const std::vector<double>& want) {
    double diff = 0.0;
    for (int i = 0; i < 2048; ++i) diff += (got[i] - want[i]) * (got[i] - want[i]);
    return std::sqrt(diff / 2048.0);
}

TEST_F(BatchedDesign, WithinThePhaseRoundingOfTheExactDesign) {
    const Geometry geometries[] = {{0.01, 30.0, 48000}, {0.043, -37.0, 44100},          {0.0, 12.0, 48000},
                                   {0.5, 45.0, 0},      {343.7 / 48000.0, 90.0, 48000}, {0.2, -90.0, 96000}};
    for (const Geometry& g : geometries) {
        for (int32_t count : {1, 3, 5, 40, 499, 500}) {
            if (count >= 499 && g.spacing != 0.01) continue;  // full arrays once
            const auto exact = Design(g, count, false);
            const auto batched = Design(g, count, true);
            for (int32_t m = 0; m < count; ++m) {
                const auto& want = exact[static_cast<std::size_t>(m)];
                const auto& got = batched[static_cast<std::size_t>(m)];
                const double err = RmsDifference(got, want);
                ASSERT_LT(err, Bound(m, g)) << "spacing " << g.spacing << ", direction " << g.directionDeg << ", rate "
                                            << g.rate << ", " << count << " microphones, mic " << m
                                            << ": rms difference " << err << ", largest phase " << LargestPhase(m, g);
            }
        }
    }
}

// Delays where the closed form is delicate or leaves its range: zero,
// integers, fractions next to 0 and 1 and to one half, delays whose peak
// falls outside the kept window, and delays of 2^40 samples and beyond (the
// transforms' range). Microphone 1 at 90 degrees has the delay of the spacing.
TEST_F(BatchedDesign, WithinThePhaseRoundingOfTheExactDesignAtDelicateDelays) {
    const double delays[] = {0.0,        1e-300,       0x1p-52, 1e-9,          1e-6,   0.5 - 1e-12, 0.5,    -0.5,
                             1 - 1e-9,   1 - 0x1p-40,  1.0,     1 + 1e-12,     7.0,    -7.0,        -1e-9,  511.0,
                             511.999999, -512.0,       512.0,   1000.25,       1535.5, 2047.999999, 2048.0, 4099.3,
                             -12345.6,   0x1p30 + 0.5, 0x1p40,  0x1p40 + 2048, 0x1p45, -0x1p50};
    for (double delay : delays) {
        const Geometry g{delay * 343.7 / 48000.0, 90.0, 48000};
        const auto exact = Design(g, 2, false);
        const auto batched = Design(g, 2, true);
        for (int32_t m = 0; m < 2; ++m) {
            const double err = RmsDifference(batched[static_cast<std::size_t>(m)], exact[static_cast<std::size_t>(m)]);
            ASSERT_LT(err, Bound(m, g)) << "delay " << delay << ", mic " << m << ": rms difference " << err;
        }
    }
}

// Where the phases reach millions of radians, the exact design's own distance
// from the true filter (a long-double kernel of the exact delay) grows with
// them; the batched design stays within 6 dB of that distance.
TEST_F(BatchedDesign, AsCloseToTheTrueFilterAsTheExactDesignAtHugePhases) {
    const Geometry g{100.0, 87.0, 192000};
    const int32_t count = 24;
    const auto exact = Design(g, count, false);
    const auto batched = Design(g, count, true);
    const long double sinDirection = std::sin(static_cast<long double>(ka::DirectionRadians(g.directionDeg)));
    for (int32_t m = 1; m < count; ++m) {
        const long double delay =
            static_cast<long double>(g.rate) * sinDirection * m * static_cast<long double>(g.spacing) / 343.7L;
        const std::vector<long double> want = kr::ReferenceDelayTaps(delay);
        const double exactDb =
            kr::RelativeErrorDb(kr::TapsOfPackedSpectrum(exact[static_cast<std::size_t>(m)].data()), want, 1024);
        const double batchedDb =
            kr::RelativeErrorDb(kr::TapsOfPackedSpectrum(batched[static_cast<std::size_t>(m)].data()), want, 1024);
        EXPECT_LT(batchedDb, std::fmax(exactDb, -280.0) + 6.0)
            << "mic " << m << ", largest phase " << LargestPhase(m, g) << ": batched " << batchedDb << " dB, exact "
            << exactDb << " dB";
    }
}

// Null filters are skipped and the runs of neighbours restart after them.
TEST_F(BatchedDesign, NullFiltersAreSkipped) {
    const Geometry g{0.043, 61.0, 48000};
    std::vector<bool> present(11, true);
    present[0] = present[2] = present[3] = present[9] = false;
    const auto exact = Design(g, 11, false);
    const auto batched = Design(g, 11, true, present);
    for (int32_t m = 0; m < 11; ++m) {
        const auto& got = batched[static_cast<std::size_t>(m)];
        if (!present[static_cast<std::size_t>(m)]) {
            for (double v : got) ASSERT_EQ(v, 7.0) << "mic " << m << " was written";
            continue;
        }
        const double err = RmsDifference(got, exact[static_cast<std::size_t>(m)]);
        EXPECT_LT(err, Bound(m, g)) << "mic " << m << ": rms difference " << err;
    }
}

// An integer delay of i samples stays one tap of weight 1 at 512 + i.
TEST_F(BatchedDesign, IntegerDelaysStaySingleTaps) {
    const Geometry g{343.7 / 48000.0, 90.0, 48000};
    const auto batched = Design(g, 37, true);
    for (int32_t m = 0; m < 37; ++m) {
        const std::vector<long double> taps = kr::TapsOfPackedSpectrum(batched[static_cast<std::size_t>(m)].data());
        for (int i = 0; i < 2048; ++i) {
            const long double want = i == 512 + m ? 1.0L : 0.0L;
            ASSERT_NEAR(static_cast<double>(taps[static_cast<std::size_t>(i)]), static_cast<double>(want), 1e-13)
                << "mic " << m << ", tap " << i;
        }
    }
}

// The portable path (KESTRIVOX_FFT_BASELINE=1, or no AVX2) is the exact
// design itself.
TEST_F(BatchedDesign, PortablePathIsTheExactDesign) {
    if (ka::detail::UseVectorKernels()) GTEST_SKIP() << "the vector path is in use";
    const Geometry g{0.01, 30.0, 48000};
    EXPECT_EQ(Design(g, 9, true), Design(g, 9, false));
}

}  // namespace
