// Out of place and in place, the forward transform moves the input by
// different routes (a table-driven bit reversal from the source, or block
// exchanges in the destination) but applies the same operations to every
// value: both must give the same bits, and out of place must leave the source
// as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fft/real_fft.h"
#include "tests/fft/fft_test_util.h"

namespace {

using kestrivox::fft::test::RandomDoubles;
using kestrivox::fft::test::SpecHolder;

struct PlacementCase {
    int32_t order;
    int32_t scaling;
};

class ForwardPlacementBits : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(ForwardPlacementBits, OutOfPlaceEqualsInPlace) {
    const PlacementCase c = GetParam();
    const int64_t n = int64_t{1} << c.order;
    SpecHolder spec(c.order, c.scaling);
    ASSERT_EQ(spec.status(), FftOk);
    const std::vector<double> x = RandomDoubles(n, 5100 + c.order);

    std::vector<double> src = x;
    std::vector<double> outOfPlace(n);
    ASSERT_EQ(RealFftForward(src.data(), outOfPlace.data(), spec.get(), spec.work()), FftOk);
    EXPECT_EQ(std::memcmp(src.data(), x.data(), n * sizeof(double)), 0) << "the source changed";

    std::vector<double> inPlace = x;
    ASSERT_EQ(RealFftForwardInPlace(inPlace.data(), spec.get(), spec.work()), FftOk);

    int64_t differing = 0;
    int64_t first = -1;
    double worst = 0.0;
    for (int64_t i = 0; i < n; ++i) {
        if (std::memcmp(&outOfPlace[i], &inPlace[i], sizeof(double)) != 0) {
            if (first < 0) first = i;
            ++differing;
            worst = std::fmax(worst, std::fabs(outOfPlace[i] - inPlace[i]));
        }
    }
    EXPECT_EQ(differing, 0) << differing << " of " << n << " values differ, first at " << first
                            << ", largest difference " << worst;
}

std::vector<PlacementCase> Cases() {
    std::vector<PlacementCase> cases;
    for (int32_t order = 7; order <= 13; ++order) {
        for (int32_t scaling : {NoScaling, ForwardByN, BothBySqrtN}) cases.push_back({order, scaling});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Orders, ForwardPlacementBits, ::testing::ValuesIn(Cases()), [](const auto& param) {
    return "order" + std::to_string(param.param.order) + "_scaling" + std::to_string(param.param.scaling);
});

}  // namespace
