/*
 * Filters one input stream for many microphones by overlap-save, sharing one forward spectrum
 * among them. Input gathers in the upper half of the time buffer while the previous output blocks
 * are emitted. Once that half is full, the block is transformed and convolved with each filter.
 */
#include "array/overlap_save.h"

#include <cstring>

#include "array/block_copy.h"
#include "array/steering_filters.h"

namespace kestrivox::array {

// blockFill + count must not exceed BlockLength: at blockFill 1000, only 24 more samples fit.
void GatherInput(double* timeBuffer, int32_t blockFill, const double* input, int32_t framePos, int32_t count) {
    double* dst = timeBuffer + BlockLength + blockFill;
    // Zeros must be written because this half still holds the previous block's samples.
    if (input == nullptr) {
        std::memset(dst, 0, sizeof(double) * static_cast<std::size_t>(count));
    } else {
        CopySamples(dst, input + framePos, count);
    }
}

void EmitBlockSamples(double* out, int64_t outPos, const double* micBlock, int32_t blockFill, int32_t count) {
    if (out != nullptr) {
        CopySamples(out + outPos, micBlock + blockFill, count);
    }
}

void TransformCompletedBlock(const BlockConvolution& work) {
    (void)RealFftForward(work.timeBuffer, work.inputSpectrum, work.spec, work.work);
    // Only after the transform, which still needs the older block in the first half.
    std::memcpy(work.timeBuffer, work.timeBuffer + BlockLength, sizeof(double) * BlockLength);
}

void ConvolveTransformedBlock(const BlockConvolution& work, double* const* uppers) {
    if (work.batchScratch != nullptr) {
        (void)RealFftProductInverseUpperHalves(work.micFilters, work.inputSpectrum, uppers, work.micCount, work.spec,
                                               work.work, work.batchScratch);
        return;
    }
    for (int32_t mic = 0; mic < work.micCount; ++mic) {
        // MulPackedSpectra, RealFftInverseInPlace and the copy of the kept
        // half in one (the same bits): the last stage stores the kept half
        // straight into its place.
        (void)RealFftProductInverseUpperHalf(work.micFilters[mic], work.inputSpectrum, work.productBuffer, uppers[mic],
                                             work.spec, work.work);
    }
}

// Overwrites micBlocks, so their remaining samples must be emitted first.
void ConvolveCompletedBlock(const BlockConvolution& work) {
    TransformCompletedBlock(work);
    ConvolveTransformedBlock(work, work.micBlocks);
}

}  // namespace kestrivox::array
