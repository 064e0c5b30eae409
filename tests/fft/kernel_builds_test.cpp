// The kernel passes' two builds, compared entry by entry: the build for
// AVX-512VL's encoding must give the AVX2 build's bits, at the lengths where
// the transforms choose it and below, in both directions, with and without a
// factor on the last stage, in place and out of place.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fft/avx2/kernel_pass_builds.h"
#include "fft/real_fft.h"
#include "fft/simd_dispatch.h"
#include "fft/transform_stages.h"
#include "tests/fft/fft_test_util.h"

namespace kestrivox::fft::test {
namespace {

#if defined(__x86_64__)

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

// Real orders whose complex halves run leaves of 64 to 1024 values, and the
// blocked reversal from 256.
constexpr int32_t kOrders[] = {7, 8, 9, 10, 11, 12, 13, 15};

TEST(KernelPassBuilds, EvexGivesTheVexBits) {
    if (!UseAvx512()) GTEST_SKIP() << "no AVX-512 here (or KESTRIVOX_FFT_NO_AVX512 is set)";
    for (int32_t order : kOrders) {
        SpecHolder spec(order, NoScaling);
        ASSERT_EQ(spec.status(), FftOk);
        const int32_t m = order - 1;
        const int32_t M = int32_t{1} << m;
        const int32_t leaf = LeafLength(m);
        const double* table = spec.get()->radix4Twiddles;
        const std::vector<double> input = RandomDoubles(2 * int64_t{M}, 900 + static_cast<uint64_t>(order));
        for (bool inverse : {false, true}) {
            const std::string where = "order " + std::to_string(order) + (inverse ? ", inverse" : ", forward");
            std::vector<double> vexOut(input.size()), evexOut(input.size());
            if (M >= 256) {
                avx2::vex::BlockedPermuteAndFirstPass(input.data(), vexOut.data(), m, leaf, table, inverse);
                avx2::evex::BlockedPermuteAndFirstPass(input.data(), evexOut.data(), m, leaf, table, inverse);
                EXPECT_TRUE(SameBits(vexOut, evexOut)) << where << ", blocked reversal out of place";
                std::vector<double> vexIn = input, evexIn = input;
                avx2::vex::BlockedPermuteAndFirstPass(vexIn.data(), vexIn.data(), m, leaf, table, inverse);
                avx2::evex::BlockedPermuteAndFirstPass(evexIn.data(), evexIn.data(), m, leaf, table, inverse);
                EXPECT_TRUE(SameBits(vexIn, evexIn)) << where << ", blocked reversal in place";
            }
            if (M == leaf) {
                avx2::vex::PermuteAndFirstPass(input.data(), vexOut.data(), M, leaf, table, inverse);
                avx2::evex::PermuteAndFirstPass(input.data(), evexOut.data(), M, leaf, table, inverse);
                EXPECT_TRUE(SameBits(vexOut, evexOut)) << where << ", table-driven reversal";
            }
            // The later stages on every leaf, plain, with a factor, and storing the upper half apart.
            for (double factor : {1.0, 0.125}) {
                std::vector<double> vexStages = input, evexStages = input;
                for (int32_t b = 0; b < M; b += leaf) {
                    avx2::vex::LaterStages(vexStages.data() + 2 * b, leaf, table, inverse, factor);
                    avx2::evex::LaterStages(evexStages.data() + 2 * b, leaf, table, inverse, factor);
                }
                EXPECT_TRUE(SameBits(vexStages, evexStages)) << where << ", later stages, factor " << factor;
            }
            std::vector<double> vexData = input, evexData = input;
            std::vector<double> vexUpper(static_cast<size_t>(leaf)), evexUpper(static_cast<size_t>(leaf));
            avx2::vex::LaterStagesUpperHalf(vexData.data(), leaf, table, inverse, 0.5, vexUpper.data());
            avx2::evex::LaterStagesUpperHalf(evexData.data(), leaf, table, inverse, 0.5, evexUpper.data());
            EXPECT_TRUE(SameBits(vexData, evexData) && SameBits(vexUpper, evexUpper)) << where << ", upper half";

            std::vector<double> vexBatch = input, evexBatch = input;
            avx2::vex::ComplexKernelBatch(vexBatch.data(), leaf, M / leaf, table, inverse);
            avx2::evex::ComplexKernelBatch(evexBatch.data(), leaf, M / leaf, table, inverse);
            EXPECT_TRUE(SameBits(vexBatch, evexBatch)) << where << ", whole kernels";
        }
    }
}

#endif

}  // namespace
}  // namespace kestrivox::fft::test
