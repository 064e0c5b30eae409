// Internal: the AVX2/FMA versions of the hot stages, same operations and
// table layouts as the baseline stages they replace (transform_stages.h).
// Call only when UseAvx2() is true.
#ifndef KESTRIVOX_FFT_AVX2_STAGES_H
#define KESTRIVOX_FFT_AVX2_STAGES_H

#include <cstdint>

namespace kestrivox::fft::avx2 {

// M = 16 .. 4096 (even log2 M) or 32 .. 2048 (odd).
void ComplexKernel(double* data, int32_t M, const double* table, bool inverse);
// The same kernel on `count` adjacent blocks of M values.
void ComplexKernelBatch(double* data, int32_t M, int32_t count, const double* table, bool inverse);
// Bit-reversal move from src into dst fused with the first pass of the
// kernels of length `leaf` (a power of two from 16) that then run on every
// block of `leaf` values; dst then takes LaterStages for each block.
void PermuteAndFirstPass(const double* src, double* dst, int32_t M, int32_t leaf, const double* leafTable,
                         bool inverse);
// The same for M = 2^m, m >= 8, moving 16 x 16 blocks so that every cache line
// is read and written whole; src may equal dst (then done by block exchanges).
void BlockedPermuteAndFirstPass(const double* src, double* dst, int32_t m, int32_t leaf, const double* leafTable,
                                bool inverse);
// The radix-4 stages after the first pass, for one block of `M` values (M >= 32);
// the last of them also multiplies by `factor` unless it is 1.0.
void LaterStages(double* data, int32_t M, const double* table, bool inverse, double factor = 1.0);
// The same, with the last stage storing only values M/2 .. M - 1, into `upper`
// (M doubles, apart from data); data's upper half is then left unfinished.
void LaterStagesUpperHalf(double* data, int32_t M, const double* table, bool inverse, double factor, double* upper);
void ForwardSplit(double* data, int32_t M, const double* table);
void InverseMerge(double* data, int32_t M, const double* table);
// Either table form, M >= 8: the edge-first rearrangement, edge
// bins and merge from the packed spectrum at src into dst (src may be dst); and
// the edge bins, split and rotation into the packed layout, in place.
void InverseRearrangeMerge(const double* src, double* dst, int32_t M, const double* table);
void ForwardSplitRotate(double* data, int32_t M, const double* table);
// M = 2048 only: the radix-2 join of the two transformed 1024-value blocks
// (join: the radix-2 join table) fused with the edge bins, split and rotation.
void ForwardJoinSplitRotate(double* data, const double* join, const double* split);
void Scale(double factor, double* data, int32_t count);
// data[i + 1] = data[i] for i = count - 1 down to 0.
void ShiftUpOne(double* data, int64_t count);
void Radix2Combine(double* data, int32_t block, const double* table, bool inverse);
// The product a x b (packed, N = 2M) read in place of the packed spectrum by
// the edge-first rearrangement, edge bins and merge into Z' in dst; the
// products round as MulPackedSpectra's vector path rounds them. dst must not
// be a or b. Either table form, M >= 8.
void InverseProductMerge(const double* a, const double* b, double* dst, int32_t M, const double* table);

}  // namespace kestrivox::fft::avx2

#endif  // KESTRIVOX_FFT_AVX2_STAGES_H
