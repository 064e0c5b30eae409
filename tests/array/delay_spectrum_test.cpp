// The one-pass vector fill of a steering filter's delay spectrum against the
// phases computed one by one and evaluated by CosSinPhases in runs of 64: the
// same bits in all 2048 values, including phases beyond the vector kernel's
// reduction range, where whole groups of four fall back to the C library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include "array/phase_trig.h"
#include "array/steering_filters.h"

#if defined(__x86_64__)
#include "array/phase_trig_internal.h"
#endif

namespace {

namespace ka = kestrivox::array;

// The fill written out step by step: H[0] = 1, bins 1 .. 1023 from
// cos/-sin of k/2048 x rate x 2pi/343.7 x delta, H[2047] from the bin-1024 phase.
[[maybe_unused]] std::vector<double> ReferenceFill(double delta, double rate) {
    std::vector<double> phases(1024);
    for (int k = 1; k < 1024; ++k) {
        phases[static_cast<size_t>(k - 1)] =
            static_cast<double>(k) * ka::BinSpacing * rate * ka::RadiansPerMetreHertz * delta;
    }
    phases[1023] = rate * ka::RadiansPerMetreHertz * 0.5 * delta;
    std::vector<double> c(1024), s(1024);
    for (int first = 0; first < 1024; first += 64) {
        ka::CosSinPhases(phases.data() + first, c.data() + first, s.data() + first, 64);
    }
    std::vector<double> h(2048);
    h[0] = 1.0;
    for (int k = 1; k < 1024; ++k) {
        h[static_cast<size_t>(2 * k - 1)] = c[static_cast<size_t>(k - 1)];
        h[static_cast<size_t>(2 * k)] = -s[static_cast<size_t>(k - 1)];
    }
    h[2047] = c[1023];
    return h;
}

struct FillCase {
    const char* name;
    double delta;  // metres
    int32_t rate;
};

void PrintTo(const FillCase& c, std::ostream* out) {
    *out << c.name << ": delta " << c.delta << " m at " << c.rate << " Hz";
}

class DelaySpectrumFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(DelaySpectrumFill, SameBitsAsPhasesThroughCosSinPhases) {
#if defined(__x86_64__)
    if (!ka::PhaseTrigIsVectorised()) GTEST_SKIP() << "the vector kernels are not in use on this machine";
    const FillCase& c = GetParam();
    const std::vector<double> want = ReferenceFill(c.delta, static_cast<double>(c.rate));
    std::vector<double> got(2048 + 4, 42.0);
    ka::detail::FillDelaySpectrumAvx2(got.data(), c.delta, static_cast<double>(c.rate), ka::BinSpacing,
                                      ka::RadiansPerMetreHertz);
    int differing = 0, first = -1;
    for (int i = 0; i < 2048; ++i) {
        if (std::memcmp(&got[static_cast<size_t>(i)], &want[static_cast<size_t>(i)], sizeof(double)) != 0) {
            if (first < 0) first = i;
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0) << c.name << ": " << differing << " values differ, first at position " << first;
    for (int i = 2048; i < 2052; ++i) EXPECT_EQ(got[static_cast<size_t>(i)], 42.0) << "wrote position " << i;
#else
    GTEST_SKIP() << "the vector fill is built on x86-64 only";
#endif
}

INSTANTIATE_TEST_SUITE_P(Geometries, DelaySpectrumFill,
                         ::testing::Values(FillCase{"zero", 0.0, 48000}, FillCase{"negative_zero", -0.0, 48000},
                                           FillCase{"small", 0.0049, 48000}, FillCase{"negative", -0.0371, 44100},
                                           FillCase{"mic499_default_spacing", 2.495, 192000},
                                           // phi_1023 ~ 8.7e7: the top groups exceed 2^26 and take the C library
                                           FillCase{"beyond_reduction_range", 49900.0, 192000},
                                           FillCase{"negative_beyond_range", -49900.0, 96000},
                                           // every phase outside the range, infinite or not a number
                                           FillCase{"far_beyond_range", 1.0e12, 48000},
                                           FillCase{"infinite", std::numeric_limits<double>::infinity(), 48000},
                                           FillCase{"not_a_number", std::numeric_limits<double>::quiet_NaN(), 48000},
                                           FillCase{"infinite_at_rate_zero", -std::numeric_limits<double>::infinity(),
                                                    0}),
                         [](const ::testing::TestParamInfo<FillCase>& param) { return param.param.name; });

}  // namespace
