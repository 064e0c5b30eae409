// The FFT half of the C API: the same numbers as the engine called directly, every scaling, and the
// engine's failures as statuses with messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "capi/kestrivox_host_c.h"
#include "fft/real_fft.h"

namespace {

// Fills n samples from a linear congruential generator whose 32-bit state wraps by unsigned
// overflow. The shift keeps the top 24 bits, so dividing by 2^24 gives 0 up to but not including
// 1, and the samples lie in [-0.5, 0.5). The same seed gives the same samples, so a failing case
// repeats.
std::vector<double> Noise(std::size_t n, uint32_t seed) {
    std::vector<double> x(n);
    for (double& v : x) v = static_cast<double>((seed = seed * 1664525u + 1013904223u) >> 8) / (1 << 24) - 0.5;
    return x;
}

// Orders on both sides of every kernel family boundary, and the scalings.
class CapiFft : public ::testing::TestWithParam<std::tuple<int32_t, int32_t>> {};

// Runs each transform twice, once through a C handle and once on a spec made here with the same
// order and scaling, and compares exactly: a difference in the last bit fails.
TEST_P(CapiFft, SameAsTheEngine) {
    auto [order, scaling] = GetParam();
    const std::size_t n = std::size_t{1} << order;
    KestrivoxFft* fft = kestrivox_fft_create(order, scaling);
    ASSERT_NE(fft, nullptr) << kestrivox_last_error();
    EXPECT_EQ(kestrivox_fft_order(fft), order);
    RealFftSpec* spec = nullptr;
    ASSERT_EQ(RealFftInitAlloc(&spec, order, scaling, 0), FftOk);

    // The seed follows the parameters, so order 11 starts from 341 plus the scaling.
    std::vector<double> x = Noise(n, static_cast<uint32_t>(order * 31 + scaling));
    std::vector<double> viaApi(n), direct(n), back(n), backDirect(n);
    ASSERT_EQ(kestrivox_fft_forward(fft, x.data(), viaApi.data()), KestrivoxOk) << kestrivox_last_error();
    ASSERT_EQ(RealFftForward(x.data(), direct.data(), spec, nullptr), FftOk);
    EXPECT_EQ(viaApi, direct) << "order " << order << ", scaling " << scaling;
    ASSERT_EQ(kestrivox_fft_inverse(fft, viaApi.data(), back.data()), KestrivoxOk) << kestrivox_last_error();
    ASSERT_EQ(RealFftInverse(direct.data(), backDirect.data(), spec, nullptr), FftOk);
    EXPECT_EQ(back, backDirect) << "order " << order << ", scaling " << scaling;
    // In place is allowed.
    ASSERT_EQ(kestrivox_fft_forward(fft, x.data(), x.data()), KestrivoxOk);
    // The in-place run overwrites the input, so it has to come after every use of x.
    EXPECT_EQ(x, direct);

    RealFftFree(spec);
    kestrivox_fft_free(fft);
}

// Nine orders times four scalings make 36 cases, from a single sample (order 0) to 262144 samples
// (order 18).
INSTANTIATE_TEST_SUITE_P(OrdersAndScalings, CapiFft,
                         ::testing::Combine(::testing::Values(0, 1, 5, 6, 7, 11, 12, 13, 18),
                                            ::testing::Values(ForwardByN, InverseByN, BothBySqrtN, NoScaling)));

TEST(CapiFftErrors, EngineFailuresAreStatuses) {
    EXPECT_EQ(kestrivox_fft_create(28, InverseByN), nullptr);
    EXPECT_NE(std::string(kestrivox_last_error()).find("order"), std::string::npos) << kestrivox_last_error();
    EXPECT_EQ(kestrivox_fft_create(-1, InverseByN), nullptr);
    // Order 4 is valid, so only the scaling can be the cause, and the message must name it.
    EXPECT_EQ(kestrivox_fft_create(4, 3), nullptr);
    EXPECT_NE(std::string(kestrivox_last_error()).find("scaling"), std::string::npos) << kestrivox_last_error();

    KestrivoxFft* fft = kestrivox_fft_create(3, InverseByN);
    ASSERT_NE(fft, nullptr);
    // Order 3 transforms 8 values, the size of this buffer.
    double buffer[8] = {};
    EXPECT_EQ(kestrivox_fft_forward(fft, nullptr, buffer), KestrivoxErrArgument);
    EXPECT_EQ(kestrivox_fft_inverse(fft, buffer, nullptr), KestrivoxErrArgument);
    EXPECT_EQ(kestrivox_fft_forward(nullptr, buffer, buffer), KestrivoxErrArgument);
    kestrivox_fft_free(fft);
    kestrivox_fft_free(nullptr);
    EXPECT_EQ(kestrivox_fft_order(nullptr), -1);
}

}  // namespace
