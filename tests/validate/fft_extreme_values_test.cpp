// The FFT engine with extreme doubles: NaN and infinity propagate through
// both directions and the packed product, and values near 1e300, near 1e-300
// and subnormal ones round-trip as well as doubles allow.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fft/real_fft.h"
#include "tools/validate/rng.h"

namespace kestrivox::validate {
namespace {

// Sends extreme doubles through the real FFT at many sizes and looks at what comes out. Each test
// takes an order, builds 2^order values from a generator seeded by that order, and transforms them
// forward and back with a `Spec`, which owns both the engine's table and the scratch buffer each
// transform needs. One test plants a single NaN or infinity and follows it through the spectrum,
// the inverse and the product. The other measures the round-trip error against a limit that grows
// with the order.
class Spec {
public:
    Spec(int32_t order, FftScaling flag) {
        // `EXPECT` rather than `ASSERT`, because a constructor cannot use the fatal form; a
        // failure here is recorded but the test runs on.
        EXPECT_EQ(RealFftInitAlloc(&spec_, order, flag, 0), FftOk);
        int32_t size = 0;
        RealFftGetBufSize(spec_, &size);
        // The extra byte keeps the vector non-empty, so `data()` can be dereferenced even if the
        // engine asks for no scratch space.
        work_.resize(static_cast<std::size_t>(size) + 1);
    }
    ~Spec() { RealFftFree(spec_); }
    RealFftSpec* get() const { return spec_; }
    uint8_t* work() { return work_.data(); }

private:
    RealFftSpec* spec_ = nullptr;
    std::vector<uint8_t> work_;
};

bool AnyNaN(const std::vector<double>& v) {
    for (double x : v)
        if (std::isnan(x)) return true;
    return false;
}
bool AnyNonFinite(const std::vector<double>& v) {
    for (double x : v)
        if (!std::isfinite(x)) return true;
    return false;
}

// From a single value (order 0) up to 32768 values (order 15).
const int32_t Orders[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15};

class ExtremeValues : public ::testing::TestWithParam<int32_t> {};

TEST_P(ExtremeValues, NaNAndInfinityPropagate) {
    const int32_t order = GetParam();
    const std::size_t n = std::size_t{1} << order;
    Spec spec(order, InverseByN);
    Rng rng(static_cast<uint64_t>(order) + 1);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        std::vector<double> x(n), spectrum(n), back(n);
        for (double& v : x) v = rng.Uniform(-1.0, 1.0);
        const std::size_t at = rng.Below(static_cast<uint32_t>(n));
        x[at] = bad;
        ASSERT_EQ(RealFftForward(x.data(), spectrum.data(), spec.get(), spec.work()), FftOk);
        // An infinity may turn into NaN on the way, as infinity minus infinity does, so it need
        // only stay non-finite. A NaN has to remain a NaN, which the next check asks.
        EXPECT_TRUE(AnyNonFinite(spectrum)) << "order " << order << ": " << bad << " at " << at << " vanished";
        if (std::isnan(bad)) {
            EXPECT_TRUE(AnyNaN(spectrum)) << "order " << order << ": NaN at " << at << " vanished";
        }
        ASSERT_EQ(RealFftInverse(spectrum.data(), back.data(), spec.get(), spec.work()), FftOk);
        EXPECT_TRUE(AnyNonFinite(back)) << "order " << order << ": the inverse lost the non-finite value";
        // In place, the same.
        std::vector<double> inPlace = x;
        ASSERT_EQ(RealFftForwardInPlace(inPlace.data(), spec.get(), spec.work()), FftOk);
        EXPECT_TRUE(AnyNonFinite(inPlace));
        // The packed product carries it on.
        std::vector<double> ones(n, 1.0), product(n);
        // The factor is all ones, so a non-finite value in the product can only have come from the
        // spectrum.
        ASSERT_EQ(MulPackedSpectra(spectrum.data(), ones.data(), product.data(), static_cast<int32_t>(n)), FftOk);
        EXPECT_TRUE(AnyNonFinite(product));
    }
}

// Round trip of `x` (forward, then inverse with InverseByN): the largest error
// relative to the largest input, and in absolute terms.
void ExpectRoundTrip(int32_t order, const std::vector<double>& x, double relative, double absolute, const char* what) {
    const std::size_t n = x.size();
    // `InverseByN` divides by N, so forward then inverse should give back `x` itself, not N times
    // `x`.
    Spec spec(order, InverseByN);
    std::vector<double> spectrum(n), back(n);
    ASSERT_EQ(RealFftForward(x.data(), spectrum.data(), spec.get(), spec.work()), FftOk);
    ASSERT_EQ(RealFftInverse(spectrum.data(), back.data(), spec.get(), spec.work()), FftOk);
    double peak = 0.0, worst = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        peak = std::max(peak, std::fabs(x[i]));
        // This must come before the maximum below: `std::max(worst, NaN)` returns `worst`, so a
        // NaN would otherwise go unnoticed. A failure leaves only this helper, and the caller goes
        // on to its next range of values.
        ASSERT_TRUE(std::isfinite(back[i])) << what << ", order " << order << ": value " << i << " is " << back[i];
        worst = std::max(worst, std::fabs(back[i] - x[i]));
    }
    // The looser of the two limits applies; a caller passes 0 for the one it does not want.
    EXPECT_LE(worst, std::max(relative * peak, absolute))
        << what << ", order " << order << ": error " << worst << " against a peak of " << peak << " ("
        << 20.0 * std::log10(worst / peak) << " dB)";
}

TEST_P(ExtremeValues, HugeTinyAndSubnormalValuesRoundTrip) {
    const int32_t order = GetParam();
    const std::size_t n = std::size_t{1} << order;
    Rng rng(static_cast<uint64_t>(order) + 77);
    const double eps = std::numeric_limits<double>::epsilon();
    // Rounding error builds up with the number of stages. For order 10 this is 8 * 2.2e-16 * 11,
    // about 2e-14 of the peak.
    const double relative = 8.0 * eps * (order + 1);
    const double denormMin = std::numeric_limits<double>::denorm_min();
    std::vector<double> x(n);
    for (double& v : x) v = rng.Uniform(-1e300, 1e300);
    ExpectRoundTrip(order, x, relative, 0.0, "values near 1e300");
    // Even if all N values add up in one bin, the sum stays within 1.7e308 / 4, about 4.3e307,
    // which a double can hold. For order 10 each value is at most about 4.2e304.
    for (double& v : x) v = rng.Uniform(-1.0, 1.0) * 1.7e308 / static_cast<double>(n * 4);
    ExpectRoundTrip(order, x, relative, 0.0, "values near the overflow limit over 4N");
    for (double& v : x) v = rng.Uniform(-1e-300, 1e-300);
    ExpectRoundTrip(order, x, relative, 0.0, "values near 1e-300");
    // Subnormals keep fewer digits; the error is a few of the smallest steps per stage.
    for (double& v : x) v = rng.Uniform(-1e-310, 1e-310);
    // The absolute limit decides here: for order 10, 2e-14 of 1e-310 is less than one smallest
    // step, while 16 * 11 allows 176 steps.
    ExpectRoundTrip(order, x, relative, 16.0 * (order + 1) * denormMin, "subnormal values");
    // The peak is at most three smallest steps, so a relative limit would mean nothing and is
    // passed as 0.
    for (double& v : x) v = denormMin * rng.Between(-3, 3);
    ExpectRoundTrip(order, x, 0.0, 16.0 * (order + 1) * denormMin, "the smallest subnormals");
    // Index 0 is a huge value at every order, so it helps set the peak. The limit then lies far
    // above 1e-300, and the test asks only that tiny neighbours leave the result finite and the
    // error small beside the peak.
    for (std::size_t i = 0; i < n; ++i) x[i] = (i % 3 == 0) ? rng.Uniform(-1e300, 1e300) : rng.Uniform(-1e-300, 1e-300);
    ExpectRoundTrip(order, x, relative, 0.0, "1e300 beside 1e-300");
}

INSTANTIATE_TEST_SUITE_P(Orders, ExtremeValues, ::testing::ValuesIn(Orders),
                         [](const ::testing::TestParamInfo<int32_t>& param) {
                             return "order" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace kestrivox::validate
