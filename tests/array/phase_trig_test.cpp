// The vector cosine and sine against the C library's scalar functions.
#include "array/phase_trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "reference/filter_reference.h"

namespace {

using kestrivox::array::CosSinPhases;

// Distance in units in the last place between two finite doubles.
int64_t UlpDistance(double a, double b) {
    // Signed zeros compare equal although their bits differ, so they count as no distance.
    if (a == b) {
        return 0;
    }
    int64_t ia, ib;
    std::memcpy(&ia, &a, sizeof(a));
    std::memcpy(&ib, &b, sizeof(b));
    // Map the sign-magnitude encoding onto a monotonic integer line.
    if (ia < 0) ia = INT64_MIN - ia;
    // For example, -0.0 has the bits INT64_MIN and maps to 0, the same as +0.0, while the smallest
    // negative subnormal, INT64_MIN + 1, maps to -1. Distances therefore count correctly across
    // zero.
    if (ib < 0) ib = INT64_MIN - ib;
    return ia > ib ? ia - ib : ib - ia;
}

struct PhaseRange {
    const char* name;
    double low;
    double high;
    int32_t count;
};

void PrintTo(const PhaseRange& r, std::ostream* out) {
    *out << r.name << " [" << r.low << ", " << r.high << "] x " << r.count;
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so "filter-typical"
// has to become "filter_typical".
std::string RangeName(const ::testing::TestParamInfo<PhaseRange>& param) {
    std::string n = param.param.name;
    for (char& ch : n) {
        if (ch == '-') ch = '_';
    }
    return n;
}

class PhaseTrigRange : public ::testing::TestWithParam<PhaseRange> {};

TEST_P(PhaseTrigRange, WithinTwoUlpOfScalar) {
    const PhaseRange& r = GetParam();
    std::vector<double> phases = kestrivox::reference::NoiseSignal(static_cast<std::size_t>(r.count), 17);
    for (double& p : phases) {
        // Rescales noise from [-1, 1] to the range: -1 goes to low, 0 to the midpoint and 1 to
        // high.
        p = r.low + (p + 1.0) * 0.5 * (r.high - r.low);
    }
    std::vector<double> c(phases.size()), s(phases.size());
    CosSinPhases(phases.data(), c.data(), s.data(), r.count);
    int64_t worstCos = 0, worstSin = 0;
    double worstCosAt = 0.0, worstSinAt = 0.0;
    for (std::size_t j = 0; j < phases.size(); ++j) {
        const int64_t dc = UlpDistance(c[j], std::cos(phases[j]));
        const int64_t ds = UlpDistance(s[j], std::sin(phases[j]));
        // The comma keeps both assignments under the if, so the recorded phase belongs to the
        // worst error.
        if (dc > worstCos) worstCos = dc, worstCosAt = phases[j];
        if (ds > worstSin) worstSin = ds, worstSinAt = phases[j];
    }
    EXPECT_LE(worstCos, 2) << r.name << ": cos off by " << worstCos << " ulp at " << worstCosAt;
    EXPECT_LE(worstSin, 2) << r.name << ": sin off by " << worstSin << " ulp at " << worstSinAt;
}

INSTANTIATE_TEST_SUITE_P(Ranges, PhaseTrigRange,
                         ::testing::Values(PhaseRange{"unit", -1.0, 1.0, 4096},
                                           PhaseRange{"filter-typical", -50.0, 50.0, 8192},
                                           PhaseRange{"thousands", -3000.0, 3000.0, 8192},
                                           PhaseRange{"large", -3.0e7, 3.0e7, 8192},
                                           PhaseRange{"tiny", -1.0e-8, 1.0e-8, 1024}),
                         RangeName);

// Every run length, the vector tail included, gives the same values as the
// corresponding prefix of a longer run.
TEST(PhaseTrig, RunLengthsAgreeWithScalar) {
    const std::vector<double> phases = kestrivox::reference::NoiseSignal(70, 5);
    // The counts lie on and around multiples of four and around 64, so runs with no remainder and
    // with one, two or three left over are covered. Count 0 must write nothing at all.
    for (int32_t count : {0, 1, 2, 3, 4, 5, 7, 8, 63, 64, 65, 70}) {
        // One element more than the longest run of 70, so c[count] and s[count] exist as sentinels
        // for that run too.
        std::vector<double> c(71, 42.0), s(71, 42.0);
        CosSinPhases(phases.data(), c.data(), s.data(), count);
        for (int32_t j = 0; j < count; ++j) {
            EXPECT_LE(UlpDistance(c[j], std::cos(phases[j])), 2) << "count " << count << " at " << j;
            EXPECT_LE(UlpDistance(s[j], std::sin(phases[j])), 2) << "count " << count << " at " << j;
        }
        // Nothing is written past the run.
        EXPECT_EQ(c[count], 42.0) << "count " << count;
        EXPECT_EQ(s[count], 42.0) << "count " << count;
    }
}

// Arguments next to multiples of pi/2, where the reduced argument cancels the
// most, and beyond the vector reduction's range, where the C library takes over.
TEST(PhaseTrig, HardArgumentsWithinTwoUlp) {
    std::vector<double> phases;
    // The second base reaches 3000 * 1e4 * pi/2, about 4.7e7, which is still below 2^26 (about
    // 6.7e7). These large multiples therefore test the vector reduction itself and not the C
    // library.
    for (int64_t k = -3000; k <= 3000; ++k) {
        for (double base :
             {static_cast<double>(k) * 1.5707963267948966, static_cast<double>(k) * 1.0e4 * 1.5707963267948966}) {
            double up = base, down = base;
            phases.push_back(base);
            // Two steps each way give five phases per base. The rounded product only lies near the
            // true multiple of pi/2, and its neighbours sample both directions from there.
            for (int step = 0; step < 2; ++step) {
                up = std::nextafter(up, INFINITY);
                down = std::nextafter(down, -INFINITY);
                phases.push_back(up);
                phases.push_back(down);
            }
        }
    }
    // Both signs of 2^26 and a value just above it probe the edge of the reduction range; the
    // others lie far beyond it.
    for (double big : {0x1p26, -0x1p26, 0x1p26 + 2.0, 1.0e9, -3.3e12, 1.0e300}) {
        phases.push_back(big);
    }
    std::vector<double> c(phases.size()), s(phases.size());
    CosSinPhases(phases.data(), c.data(), s.data(), static_cast<int32_t>(phases.size()));
    for (std::size_t j = 0; j < phases.size(); ++j) {
        // An assertion stops at the first miss, where an expectation could print tens of thousands
        // of failures.
        ASSERT_LE(UlpDistance(c[j], std::cos(phases[j])), 2) << "cos at " << phases[j];
        ASSERT_LE(UlpDistance(s[j], std::sin(phases[j])), 2) << "sin at " << phases[j];
    }
}

TEST(PhaseTrig, ExactValuesAtZero) {
    // Four phases make one whole vector group, so no tail handling takes part. The comparison
    // below is by value and accepts either sign of zero for the sine.
    const double phases[4] = {0.0, -0.0, 0.0, 0.0};
    double c[4], s[4];
    CosSinPhases(phases, c, s, 4);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(c[j], 1.0);
        EXPECT_EQ(s[j], 0.0);
    }
    ::testing::Test::RecordProperty("vectorised", kestrivox::array::PhaseTrigIsVectorised() ? "yes" : "no");
}

}  // namespace
