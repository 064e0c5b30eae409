#include "array/overlap_save.h"

#include <cstring>

#include "array/spectrum_product.h"
#include "array/steering_filters.h"

namespace kestrivox::array {

void GatherInput(double* timeBuffer, int32_t blockFill, const double* input, int32_t framePos, int32_t count) {
    double* dst = timeBuffer + BlockLength + blockFill;
    if (input == nullptr) {
        std::memset(dst, 0, sizeof(double) * static_cast<std::size_t>(count));
    } else {
        std::memcpy(dst, input + framePos, sizeof(double) * static_cast<std::size_t>(count));
    }
}

void EmitBlockSamples(double* out, int64_t outPos, const double* micBlock, int32_t blockFill, int32_t count) {
    if (out != nullptr) {
        std::memcpy(out + outPos, micBlock + blockFill, sizeof(double) * static_cast<std::size_t>(count));
    }
}

namespace {

constexpr int32_t CacheLineDoubles = 64 / sizeof(double);

// Asks for `count` doubles from p into the outer caches ahead of use: the next
// microphone's filter and output block stream in from memory while this
// microphone's inverse transform runs on the product buffer, which stays in
// the innermost cache.
void PrefetchDoubles(const double* p, int32_t count, bool forWriting) {
    for (int32_t i = 0; i < count; i += CacheLineDoubles) {
        if (forWriting) {
            __builtin_prefetch(p + i, 1, 2);
        } else {
            __builtin_prefetch(p + i, 0, 2);
        }
    }
}

}  // namespace

void ConvolveCompletedBlock(const BlockConvolution& work) {
    (void)RealFftForward(work.timeBuffer, work.inputSpectrum, work.spec, work.work);
    std::memcpy(work.timeBuffer, work.timeBuffer + BlockLength, sizeof(double) * BlockLength);
    for (int32_t mic = 0; mic < work.micCount; ++mic) {
        MultiplyBlockSpectra(work.micFilters[mic], work.inputSpectrum, work.productBuffer);
        if (mic + 1 < work.micCount) {
            PrefetchDoubles(work.micFilters[mic + 1], TransformLength, false);
            PrefetchDoubles(work.micBlocks[mic], BlockLength, true);
        }
        (void)RealFftInverseInPlace(work.productBuffer, work.spec, work.work);
        std::memcpy(work.micBlocks[mic], work.productBuffer + BlockLength, sizeof(double) * BlockLength);
    }
}

}  // namespace kestrivox::array
