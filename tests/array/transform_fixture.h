// A test fixture holding what the effect designs and convolves with: the
// order-11 spec (inverse scaled by 1/N) and a work buffer of the size it asks.
#ifndef KESTRIVOX_TESTS_ARRAY_TRANSFORM_FIXTURE_H
#define KESTRIVOX_TESTS_ARRAY_TRANSFORM_FIXTURE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fft/real_fft.h"

namespace kestrivox::testing {

class BlockSpecTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RealFftInitAlloc(&spec_, 11, InverseByN, 0), FftOk);
        int32_t bytes = 0;
        ASSERT_EQ(RealFftGetBufSize(spec_, &bytes), FftOk);
        work_.assign(static_cast<std::size_t>(bytes) + 64, 0);
    }
    void TearDown() override { RealFftFree(spec_); }

    RealFftSpec* spec_ = nullptr;
    std::vector<uint8_t> work_;
};

}  // namespace kestrivox::testing

#endif  // KESTRIVOX_TESTS_ARRAY_TRANSFORM_FIXTURE_H
