// Accuracy against long-double references: the engine's relative rms error at
// each order, next to FFTW's on the same input, and the definitions at the
// boundaries between the engine's procedures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "fft/real_fft.h"
#include "tests/fft/fft_test_util.h"

namespace kestrivox::fft::test {
namespace {

struct Errors {
    double forward;
    double inverse;
};

Errors EngineErrors(int32_t order, const std::vector<double>& x, const std::vector<long double>& fwdRef,
                    const std::vector<double>& spectrum, const std::vector<long double>& invRef) {
    SpecHolder spec(order, NoScaling);
    EXPECT_EQ(spec.status(), FftOk);
    std::vector<double> out(x.size());
    EXPECT_EQ(RealFftForward(x.data(), out.data(), spec.get(), spec.work()), FftOk);
    const double fwd = RelativeRmsLong(out, fwdRef);
    EXPECT_EQ(RealFftInverse(spectrum.data(), out.data(), spec.get(), spec.work()), FftOk);
    return {fwd, RelativeRmsLong(out, invRef)};
}

class AccuracyVsLongDouble : public ::testing::TestWithParam<int32_t> {};

// The engine stays within 1.5 times FFTW's own error (plus a tiny floor for
// the smallest orders, where both are near zero) against the same reference.
TEST_P(AccuracyVsLongDouble, NoWorseThanFftw) {
    const int32_t order = GetParam();
    const int64_t n = int64_t{1} << order;
    const std::vector<double> x = RandomDoubles(n, 3000 + order);
    const std::vector<double> spectrum = RandomDoubles(n, 4000 + order);
    const std::vector<long double> fwdRef = LongDoubleForwardPacked(x);
    const std::vector<long double> invRef = LongDoubleInversePacked(spectrum);
    const Errors ours = EngineErrors(order, x, fwdRef, spectrum, invRef);
    const double fftwFwd = RelativeRmsLong(FftwForwardPacked(x), fwdRef);
    const double fftwInv = RelativeRmsLong(FftwInversePacked(spectrum), invRef);
    std::printf("order %2d  forward %.3g (FFTW %.3g)  inverse %.3g (FFTW %.3g)\n", order, ours.forward, fftwFwd,
                ours.inverse, fftwInv);
    constexpr double kFloor = 5e-17;
    EXPECT_LE(ours.forward, 1.5 * fftwFwd + kFloor) << "forward " << ours.forward << " vs FFTW " << fftwFwd;
    EXPECT_LE(ours.inverse, 1.5 * fftwInv + kFloor) << "inverse " << ours.inverse << " vs FFTW " << fftwInv;
}

INSTANTIATE_TEST_SUITE_P(Orders, AccuracyVsLongDouble, ::testing::Range(0, 19),
                         [](const auto& param) { return "order" + std::to_string(param.param); });

}  // namespace
}  // namespace kestrivox::fft::test
