// Overlap-save block convolution of one input stream with many 1024-tap
// filters, in the pieces the processing call strings together:
//   gather input -> emit output from the last blocks -> at a block boundary:
//   transform once, multiply per microphone, transform back, keep the valid half.
// All buffers belong to the caller; nothing here allocates or keeps state.
#ifndef KESTRIVOX_ARRAY_OVERLAP_SAVE_H
#define KESTRIVOX_ARRAY_OVERLAP_SAVE_H

#include <cstdint>

#include "fft/real_fft.h"

namespace kestrivox::array {

// Copies `count` input samples from input[framePos] into the gathering half of
// the 2048-value time buffer at 1024 + blockFill. A null input is silence.
void GatherInput(double* timeBuffer, int32_t blockFill, const double* input, int32_t framePos, int32_t count);

// Copies `count` samples of an output block from position blockFill to
// out[outPos]. A null `out` is skipped.
void EmitBlockSamples(double* out, int64_t outPos, const double* micBlock, int32_t blockFill, int32_t count);

// The buffers of one block boundary. Filters are packed spectra of 2048
// values; blocks hold the 1024 output samples of each microphone.
struct BlockConvolution {
    double* timeBuffer;         // 2048: previous block, then the block just completed
    double* inputSpectrum;      // 2048: packed spectrum of timeBuffer
    double* productBuffer;      // 2048: one microphone's product, then its inverse
    double* const* micFilters;  // micCount filter spectra
    double* const* micBlocks;   // micCount output blocks
    int32_t micCount;
    const RealFftSpec* spec;  // order 11, InverseByN
    void* work;               // the spec's work buffer
    double* batchScratch;     // REAL_FFT_BATCH_SCRATCH_DOUBLES(11), or null: one microphone at a time
};

// A 1024-sample block is complete in the second half of the time buffer:
// transform it once into the input spectrum and shift it into the first half
// for the next block. The transform status is ignored. [audio path: no allocation]
void TransformCompletedBlock(const BlockConvolution& work);

// For each microphone: multiply the input spectrum by its filter, transform
// back and keep values 1024 to 2047, which equal the linear convolution of the
// block with the 1024-tap filter, in uppers[mic] (1024 doubles each: the
// microphones' blocks or any other place; they must not overlap the work
// buffers). With a batch scratch the microphones go four or eight at a time
// through one vector inverse (the same values within rounding). Transform
// statuses are ignored. [audio path: no allocation]
void ConvolveTransformedBlock(const BlockConvolution& work, double* const* uppers);

// Both in turn, into the microphones' blocks.
void ConvolveCompletedBlock(const BlockConvolution& work);

}  // namespace kestrivox::array

#endif  // KESTRIVOX_ARRAY_OVERLAP_SAVE_H
