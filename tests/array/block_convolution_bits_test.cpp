// A completed block gives, bit for bit, what its steps written out one by one
// give: the forward transform of the time buffer, then per microphone
// MulPackedSpectra, RealFftInverseInPlace and the copy of values 1024 to 2047
// (the block convolution forms the product inside the inverse where it can).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "array/overlap_save.h"
#include "array/steering_filters.h"
#include "fft/real_fft.h"
#include "reference/filter_reference.h"
#include "tests/array/transform_fixture.h"

namespace {

namespace ka = kestrivox::array;
namespace kr = kestrivox::reference;
namespace kt = kestrivox::testing;

class BlockConvolutionBits : public kt::BlockSpecTest {};

TEST_F(BlockConvolutionBits, SameBitsAsTheStepsOneByOne) {
    constexpr int32_t mics = 9;
    std::vector<std::vector<double>> filters(mics, std::vector<double>(2048));
    for (int32_t m = 0; m < mics; ++m) {
        // Steering filters of a fractional delay each, and one of noise.
        if (m + 1 < mics) {
            ka::DesignSteeringFilter(filters[m].data(), 0.0137 * m - 0.05, 48000, spec_, work_.data());
        } else {
            filters[m] = kr::NoiseSignal(2048, 99);
        }
    }
    std::vector<double> time = kr::NoiseSignal(2048, 5);
    std::vector<double> spectrum(2048), product(2048);
    std::vector<std::vector<double>> blocks(mics, std::vector<double>(1024, -1.0));
    std::vector<double*> filterPtrs, blockPtrs;
    for (int32_t m = 0; m < mics; ++m) {
        filterPtrs.push_back(filters[m].data());
        blockPtrs.push_back(blocks[m].data());
    }

    // The steps one by one, on copies.
    std::vector<double> wantSpectrum(2048);
    ASSERT_EQ(RealFftForward(time.data(), wantSpectrum.data(), spec_, work_.data()), FftOk);
    std::vector<std::vector<double>> want(mics, std::vector<double>(1024));
    for (int32_t m = 0; m < mics; ++m) {
        std::vector<double> p(2048);
        ASSERT_EQ(MulPackedSpectra(filters[m].data(), wantSpectrum.data(), p.data(), 2048), FftOk);
        ASSERT_EQ(RealFftInverseInPlace(p.data(), spec_, work_.data()), FftOk);
        std::memcpy(want[m].data(), p.data() + 1024, sizeof(double) * 1024);
    }
    std::vector<double> wantTime(time.begin() + 1024, time.end());

    const ka::BlockConvolution block{
        time.data(), spectrum.data(), product.data(), filterPtrs.data(), blockPtrs.data(), mics,
        spec_,       work_.data(),    nullptr};
    ka::ConvolveCompletedBlock(block);

    EXPECT_EQ(std::memcmp(spectrum.data(), wantSpectrum.data(), sizeof(double) * 2048), 0) << "input spectrum";
    EXPECT_EQ(std::memcmp(time.data(), wantTime.data(), sizeof(double) * 1024), 0) << "time buffer shift";
    for (int32_t m = 0; m < mics; ++m) {
        int differing = 0, first = -1;
        for (int n = 0; n < 1024; ++n) {
            if (std::memcmp(&blocks[m][n], &want[m][n], sizeof(double)) != 0) {
                if (first < 0) first = n;
                ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << "microphone " << m << ": " << differing << " of 1024 samples differ, first at "
                                << first;
    }
}

}  // namespace
