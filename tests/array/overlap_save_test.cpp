// Block convolution pieces against direct convolution.
#include "array/overlap_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fft/real_fft.h"
#include "reference/filter_reference.h"

namespace {

namespace ka = kestrivox::array;
namespace kr = kestrivox::reference;

TEST(OverlapSave, GatherCopiesIntoTheSecondHalfAndReadsNullAsSilence) {
    std::vector<double> time(2048, 7.0);
    const std::vector<double> input = {1, 2, 3, 4, 5, 6};
    // Fill 10 lands at 1024 + 10 = 1034, and source offset 2 starts at the value 3, so three
    // samples occupy 1034 to 1036. The 7.0 kept on either side shows that the copy stays within
    // its range.
    ka::GatherInput(time.data(), 10, input.data(), 2, 3);
    EXPECT_EQ(time[1033], 7.0);
    EXPECT_EQ(time[1034], 3.0);
    EXPECT_EQ(time[1035], 4.0);
    EXPECT_EQ(time[1036], 5.0);
    EXPECT_EQ(time[1037], 7.0);
    // Fill 1020 plus 4 samples ends exactly at 2048, the end of the buffer. A null source has to
    // write zeros here; skipping the write would leave old samples to be convolved as input.
    ka::GatherInput(time.data(), 1020, nullptr, 0, 4);
    for (int i = 2044; i < 2048; ++i) EXPECT_EQ(time[i], 0.0) << i;
    EXPECT_EQ(time[2043], 7.0);
}

TEST(OverlapSave, EmitCopiesFromTheBlockPositionAndSkipsNull) {
    std::vector<double> block(1024);
    // Each sample equals its own index, so a wrong value in the output tells which block position
    // it was read from.
    for (int i = 0; i < 1024; ++i) block[i] = i;
    std::vector<double> out(20, -1.0);
    // Output offset 5 and block position 100 are independent: out[5] to out[7] receive 100 to 102,
    // and the neighbours keep -1.
    ka::EmitBlockSamples(out.data(), 5, block.data(), 100, 3);
    EXPECT_EQ(out[4], -1.0);
    EXPECT_EQ(out[5], 100.0);
    EXPECT_EQ(out[7], 102.0);
    EXPECT_EQ(out[8], -1.0);
    ka::EmitBlockSamples(nullptr, 5, block.data(), 100, 3);  // must not crash
}

// Blocks of random input through random 1024-tap filters: the kept halves,
// concatenated, are the linear convolution.
TEST(OverlapSave, CompletedBlocksAreTheLinearConvolution) {
    RealFftSpec* spec = nullptr;
    // Order 11 means 2^11 = 2048 points, twice the block length, which leaves room for 1024 new
    // samples and 1024 samples of history.
    ASSERT_EQ(RealFftInitAlloc(&spec, 11, InverseByN, 0), FftOk);
    int32_t bytes = 0;
    RealFftGetBufSize(spec, &bytes);
    std::vector<uint8_t> work(static_cast<std::size_t>(bytes) + 64);

    const int32_t mics = 3, blocks = 5;
    // The output blocks start at 9.0, so a block that the convolution fails to write shows up as a
    // large error.
    std::vector<std::vector<double>> taps(mics), spectra(mics), outBlocks(mics, std::vector<double>(1024, 9.0));
    // These hold addresses inside the vectors above, which must not be resized while the
    // convolution uses them.
    std::vector<double*> filterPointers, blockPointers;
    for (int32_t m = 0; m < mics; ++m) {
        taps[m] = kr::NoiseSignal(1024, 100 + static_cast<uint64_t>(m));
        spectra[m] = kr::PackedSpectrumOf(taps[m]);
        filterPointers.push_back(spectra[m].data());
        blockPointers.push_back(outBlocks[m].data());
    }
    // The zeroed first half is the history before block 0, matching a direct convolution that
    // starts from silence.
    std::vector<double> time(2048, 0.0), spectrum(2048), product(2048);
    const ka::BlockConvolution convolution{
        time.data(), spectrum.data(), product.data(), filterPointers.data(), blockPointers.data(), mics,
        spec,        work.data(),     nullptr};

    const std::vector<double> x = kr::NoiseSignal(1024 * blocks, 7);
    std::vector<std::vector<double>> y(mics);
    for (int32_t b = 0; b < blocks; ++b) {
        // Gather in uneven pieces, as host frames would arrive.
        int32_t fill = 0;
        // The pieces start at fills 0, 1, 301 and 324 and add up to 1024. Each must begin where
        // the previous one ended, and the block may be convolved only once it is full.
        for (int32_t piece : {1, 300, 23, 700}) {
            ka::GatherInput(time.data(), fill, x.data(), b * 1024 + fill, piece);
            fill += piece;
        }
        ASSERT_EQ(fill, 1024);
        ka::ConvolveCompletedBlock(convolution);
        for (int32_t m = 0; m < mics; ++m) {
            // The next block overwrites outBlocks, so its samples are appended here first.
            y[m].insert(y[m].end(), outBlocks[m].begin(), outBlocks[m].end());
        }
        // The completed block moved to the first half.
        for (int i = 0; i < 1024; ++i) ASSERT_EQ(time[i], x[static_cast<std::size_t>(b * 1024 + i)]);
    }
    for (int32_t m = 0; m < mics; ++m) {
        const std::vector<long double> longTaps(taps[m].begin(), taps[m].end());
        const std::vector<double> want = kr::ConvolveDirect(x, longTaps);
        // The bound of -270 dB is a ratio of about 3e-14, taken over all 5120 samples of a
        // microphone.
        const double errDb = kr::RelativeErrorDb(y[m], want, want.size());
        EXPECT_LT(errDb, -270.0) << "mic " << m << ": error " << errDb << " dB";
    }
    RealFftFree(spec);
}

// Four microphones at a time (a batch scratch) against one at a time (none):
// the same blocks within rounding at counts that leave a partly filled group.
TEST(OverlapSave, BatchedMicrophonesMatchOneAtATime) {
    RealFftSpec* spec = nullptr;
    ASSERT_EQ(RealFftInitAlloc(&spec, 11, InverseByN, 0), FftOk);
    const std::vector<double> x = kr::NoiseSignal(2048, 11);
    // Counts 1 and 3 do not fill one group of four, 5 and 499 leave one and three microphones
    // over, and 500 divides evenly.
    for (int32_t mics : {1, 3, 5, 499, 500}) {
        std::vector<std::vector<double>> filters(static_cast<std::size_t>(mics));
        std::vector<std::vector<double>> one(filters.size(), std::vector<double>(1024, 9.0));
        std::vector<std::vector<double>> four(filters.size(), std::vector<double>(1024, 9.0));
        std::vector<double*> filterPointers, onePointers, fourPointers;
        for (int32_t m = 0; m < mics; ++m) {
            // Distinct filters of a few taps each, zero-padded and transformed.
            std::vector<double> taps(2048, 0.0);
            taps[static_cast<std::size_t>(m % 1024)] = 1.0;
            taps[static_cast<std::size_t>((7 * m + 3) % 1024)] += -0.5;
            // Adding matters where positions meet: for m = 338, (31 * 338 + 100) % 1024 is 338
            // again, so that tap becomes 1.25. The modulus keeps the taps in the first 1024
            // places, leaving the rest as zero padding.
            taps[static_cast<std::size_t>((31 * m + 100) % 1024)] += 0.25;
            filters[static_cast<std::size_t>(m)].resize(2048);
            ASSERT_EQ(RealFftForward(taps.data(), filters[static_cast<std::size_t>(m)].data(), spec, nullptr), FftOk);
            filterPointers.push_back(filters[static_cast<std::size_t>(m)].data());
            onePointers.push_back(one[static_cast<std::size_t>(m)].data());
            fourPointers.push_back(four[static_cast<std::size_t>(m)].data());
        }
        std::vector<double> scratch(static_cast<std::size_t>(REAL_FFT_BATCH_SCRATCH_DOUBLES(11)));
        for (bool batched : {false, true}) {
            // Each run needs a fresh copy of x, because the convolution moves the second half of
            // time over the first and would give the second run a different history.
            std::vector<double> time(x), spectrum(2048), product(2048);
            double* const* blocks = batched ? fourPointers.data() : onePointers.data();
            const ka::BlockConvolution convolution{time.data(),
                                                   spectrum.data(),
                                                   product.data(),
                                                   filterPointers.data(),
                                                   blocks,
                                                   mics,
                                                   spec,
                                                   nullptr,
                                                   batched ? scratch.data() : nullptr};
            ka::ConvolveCompletedBlock(convolution);
        }
        // This floor keeps the reported figure finite even if both paths give identical blocks.
        double worstDb = -400.0;
        for (int32_t m = 0; m < mics; ++m) {
            const auto& want = one[static_cast<std::size_t>(m)];
            worstDb = std::max(worstDb, kr::RelativeErrorDb(four[static_cast<std::size_t>(m)], want, want.size()));
        }
        EXPECT_LT(worstDb, -290.0) << mics << " microphones: worst error " << worstDb << " dB";
    }
    RealFftFree(spec);
}

}  // namespace
