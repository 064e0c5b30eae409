// The copy of samples at every distance modulo 4096 that picks a different
// path (inside and around the window where it copies from the end down), for
// counts that leave every remainder of the vector steps.
#include "array/block_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

TEST(CopySamples, EveryDistanceAndRemainderCopiesExactlyTheRange) {
    constexpr std::size_t kBytes = 8 * 4096;  // source in pages 0 to 2, destinations from page 4
    void* raw = std::aligned_alloc(4096, kBytes);
    ASSERT_NE(raw, nullptr);
    auto* base = static_cast<unsigned char*>(raw);
    auto* src = reinterpret_cast<double*>(base);
    for (int i = 0; i < 1100; ++i) src[i] = 0.5 * i - 3.0;
    const std::vector<int> distances = {0, 8, 16, 24, 32, 40, 4088};  // bytes past a page boundary
    const std::vector<int> counts = {0, 1, 3, 4, 7, 8, 9, 15, 1023, 1024};
    for (int distance : distances) {
        for (int count : counts) {
            auto* dst = reinterpret_cast<double*>(base + 4 * 4096 + distance);
            for (int i = -2; i < count + 2; ++i) dst[i] = -99.0;
            kestrivox::array::CopySamples(dst, src, count);
            int wrong = 0;
            for (int i = 0; i < count; ++i) wrong += dst[i] != src[i];
            EXPECT_EQ(wrong, 0) << "distance " << distance << ", count " << count << ": " << wrong << " samples wrong";
            EXPECT_EQ(dst[-1], -99.0) << "wrote before the range: distance " << distance << ", count " << count;
            EXPECT_EQ(dst[count], -99.0) << "wrote past the range: distance " << distance << ", count " << count;
        }
    }
    std::free(raw);
}

}  // namespace
