// Forward and inverse transforms against FFTW at every order 0 to 22, every
// scaling flag, in place and out of place.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fft/real_fft.h"
#include "tests/fft/fft_test_util.h"

namespace kestrivox::fft::test {
namespace {

// Computes FFTW results once per order and compares the RealFft calls with them for each entry of
// kFlags, out of place and then in place. One reference per direction is enough, because the
// expected values are derived from it by applying the scale held in the spec. Forward and inverse
// start from separate random inputs, so the inverse check does not depend on the forward result.
class TransformVsFftw : public ::testing::TestWithParam<int32_t> {};

TEST_P(TransformVsFftw, ForwardAndInverseEveryFlagAndPlacement) {
    const int32_t order = GetParam();
    const int64_t n = int64_t{1} << order;
    const std::vector<double> x = RandomDoubles(n, 1000 + order);
    const std::vector<double> spectrum = RandomDoubles(n, 2000 + order);
    const std::vector<double> forwardRef = FftwForwardPacked(x);
    const std::vector<double> inverseRef = FftwInversePacked(spectrum);

    for (int32_t flag : kFlags) {
        // One spec and its work area serve all four transforms of a flag, so anything a call left
        // behind in them would affect the next comparison.
        SpecHolder spec(order, flag);
        ASSERT_EQ(spec.status(), FftOk) << FlagName(flag);
        // A direction whose scale field is not 1 is expected unscaled, so the reference is
        // multiplied by 1.0.
        const double fwdScale = spec.get()->scaleForward == 1 ? spec.get()->scale : 1.0;
        const double invScale = spec.get()->scaleInverse == 1 ? spec.get()->scale : 1.0;
        const std::vector<double> fwdWant = Scaled(forwardRef, fwdScale);
        const std::vector<double> invWant = Scaled(inverseRef, invScale);
        for (bool inPlace : {false, true}) {
            SCOPED_TRACE("order " + std::to_string(order) + " " + FlagName(flag) +
                         (inPlace ? " in place" : " out of place"));
            std::vector<double> src = x;
            // An element the transform fails to write keeps -7.0 and raises the error.
            std::vector<double> dst(static_cast<size_t>(n), -7.0);
            FftStatus st = inPlace ? RealFftForwardInPlace(src.data(), spec.get(), spec.work())
                                   : RealFftForward(src.data(), dst.data(), spec.get(), spec.work());
            ASSERT_EQ(st, FftOk);
            const std::vector<double>& fwdGot = inPlace ? src : dst;
            if (!inPlace) {
                EXPECT_EQ(src, x) << "forward wrote its source";
            }
            const double fwdErr = RelativeRms(fwdGot, fwdWant);
            EXPECT_LE(fwdErr, FftwDistanceBound(order)) << "forward relative rms error " << fwdErr;

            // The in-place forward run has overwritten src, so the inverse input must be loaded
            // afresh.
            src = spectrum;
            dst.assign(static_cast<size_t>(n), -7.0);
            st = inPlace ? RealFftInverseInPlace(src.data(), spec.get(), spec.work())
                         : RealFftInverse(src.data(), dst.data(), spec.get(), spec.work());
            ASSERT_EQ(st, FftOk);
            const std::vector<double>& invGot = inPlace ? src : dst;
            if (!inPlace) {
                EXPECT_EQ(src, spectrum) << "inverse wrote its source";
            }
            const double invErr = RelativeRms(invGot, invWant);
            EXPECT_LE(invErr, FftwDistanceBound(order)) << "inverse relative rms error " << invErr;
        }
    }
}

// Range excludes its end, so the orders are 0 to 22 and the lengths run from 1 to 4194304.
INSTANTIATE_TEST_SUITE_P(Orders, TransformVsFftw, ::testing::Range(0, 23),
                         [](const auto& param) { return "order" + std::to_string(param.param); });

}  // namespace
}  // namespace kestrivox::fft::test
