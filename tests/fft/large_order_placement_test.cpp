// Out-of-place forward transforms of the largest orders into destinations of
// every alignment: at order 22 a destination on a 32-byte boundary takes the
// bit reversal with streaming stores, the others (and order 21) the fused one.
// Every destination must give FFTW's spectrum, the in-place result bit for
// bit, and leave the source alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fft/real_fft.h"
#include "tests/fft/fft_test_util.h"

namespace kestrivox::fft::test {
namespace {

TEST(LargeOrderPlacement, ForwardOutOfPlaceIntoAnyDestinationAlignment) {
    for (int32_t order : {21, 22}) {
        const int64_t n = int64_t{1} << order;
        const std::vector<double> x = RandomDoubles(n, 4100 + order);
        const std::vector<double> reference = FftwForwardPacked(x);
        for (int32_t flag : {NoScaling, ForwardByN}) {
            SpecHolder spec(order, flag);
            ASSERT_EQ(spec.status(), FftOk);
            const double scale = spec.get()->scaleForward == 1 ? spec.get()->scale : 1.0;
            const std::vector<double> want = Scaled(reference, scale);
            std::vector<double> inPlace = x;
            ASSERT_EQ(RealFftForwardInPlace(inPlace.data(), spec.get(), spec.work()), FftOk);

            std::vector<double> storage(static_cast<size_t>(n) + 16);
            const auto address = reinterpret_cast<uintptr_t>(storage.data());
            double* aligned = storage.data() + ((64 - address % 64) % 64) / sizeof(double);
            // 0: 64-byte boundary; 2: 16 bytes past it; 4: 32 bytes past it; 1: 8 bytes (no pair boundary).
            for (int offset : {0, 2, 4, 1}) {
                SCOPED_TRACE("order " + std::to_string(order) + " " + FlagName(flag) + ", destination " +
                             std::to_string(8 * offset) + " bytes past a 64-byte boundary");
                double* dst = aligned + offset;
                std::vector<double> src = x;
                ASSERT_EQ(RealFftForward(src.data(), dst, spec.get(), spec.work()), FftOk);
                EXPECT_EQ(src, x) << "the source was written";
                const std::vector<double> got(dst, dst + n);
                const double err = RelativeRms(got, want);
                EXPECT_LE(err, FftwDistanceBound(order)) << "relative rms error against FFTW " << err;
                int64_t differing = 0;
                for (int64_t i = 0; i < n; ++i)
                    differing += got[static_cast<size_t>(i)] != inPlace[static_cast<size_t>(i)];
                EXPECT_EQ(differing, 0) << "values that differ from the in-place transform";
            }
        }
    }
}

}  // namespace
}  // namespace kestrivox::fft::test
