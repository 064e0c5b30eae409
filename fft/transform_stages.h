// Internal: the stages the forward and inverse real transforms are made of.
// Complex values are pairs of doubles (re, im); a run of M values is 2M doubles.
#ifndef KESTRIVOX_FFT_TRANSFORM_STAGES_H
#define KESTRIVOX_FFT_TRANSFORM_STAGES_H

#include <cstdint>

#include "fft/real_fft.h"

namespace kestrivox::fft {

// dst value rev(n) = src value n for the M = 2^m complex values (M >= 4); src is only read.
void BitReverseCopy(const double* src, double* dst, int32_t M, const int32_t* table);
// The same permutation in place, by swaps; nothing for M below 4.
void BitReverseInPlace(double* data, int32_t M, const int32_t* table);

// M-point complex transform of bit-reversed input into natural order, in place.
// table: radix-4 twiddles built for M. M = 4 .. 4096 (even log2 M) or 8 .. 2048 (odd).
void ComplexForwardKernel(double* data, int32_t M, const double* table);  // e^(-...)
void ComplexInverseKernel(double* data, int32_t M, const double* table);  // e^(+...)

// data *= factor over count doubles; 1.0 leaves them, 0.0 zeroes them.
FftStatus ScaleDoubles(double factor, double* data, int32_t count);

// Half-length spectrum Z (first pair already the edge bins R0, R(N/2)) to the
// edge-first spectrum, in place. Two-level table from M = 2^17.
void ForwardRealSplit(double* data, int32_t M, const double* table);
// Edge-first spectrum (first pair already R0 + R(N/2), R0 - R(N/2)) to Z' = 2 Z, in place.
void InverseRealMerge(double* data, int32_t M, const double* table);

// Joins two transformed, adjacent blocks of `block` values into one transform of `total`.
// Only total = 2048, block = 1024.
void ForwardRadix2Combine(double* data, int32_t total, int32_t block, const double* table);
void InverseRadix2Combine(double* data, int32_t total, int32_t block, const double* table);

// The 2048-point complex transform of bit-reversed input: two 1024-point kernels
// (each scaled when the direction is scaled), then the radix-2 join.
// firstPassDone: the leaves' first pass already ran, fused with the permutation.
void ForwardTwoBlock(const RealFftSpec* spec, double* data, bool firstPassDone = false);
void InverseTwoBlock(const RealFftSpec* spec, double* data, bool firstPassDone = false);
// The forward form's two kernels alone, for a caller that fuses the join with the pass after it.
void ForwardTwoBlockLeaves(const RealFftSpec* spec, double* data, bool firstPassDone = false);

// One level of the row/column decomposition of a 2^m-point complex transform of
// bit-reversed input, at depth `depth`; work: 64-byte aligned, 64 L bytes.
void ForwardLevelCombine(const RealFftSpec* spec, double* data, int32_t m, int32_t depth, double* work,
                         bool firstPassDone = false);
void InverseLevelCombine(const RealFftSpec* spec, double* data, int32_t m, int32_t depth, double* work,
                         bool firstPassDone = false);

// Length of the leaves (the blocks the innermost kernel transforms) of a 2^m-point
// complex transform: 2^m itself up to 2^10, else 256, 512 or 1024.
int32_t LeafLength(int32_t m);

}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_TRANSFORM_STAGES_H
