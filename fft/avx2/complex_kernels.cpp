// AVX2/FMA versions of the hot stages: two complex values per register, the
// first two kernel stages fused into one pass over groups of 16 (or 8) values,
// later radix-4 stages vectorised over pairs of k. Every function here carries
// the avx2,fma target itself, so nothing of it leaks into baseline code. The
// passes (complex_kernel_passes.inc) are built here as `vex`; the entries
// below choose between them and the `evex` build of avx512/.
#include "fft/avx2/stages.h"

#if defined(__x86_64__) || defined(__i386__)

#include "fft/avx2/complex_pairs.h"
#include "fft/avx2/kernel_pass_builds.h"
#include "fft/avx2/reversed_counter.h"
#include "fft/simd_dispatch.h"

namespace kestrivox::fft::avx2 {

namespace vex {
#include "fft/avx2/complex_kernel_passes.inc"
}  // namespace vex

namespace {

// Kernels from this length run the evex build where the CPU has it (measured:
// 2-6 % faster from 256, level or slower below, where its choice costs a call).
constexpr int32_t kEvexMin = 256;

bool Evex(int32_t length) {
#if defined(__x86_64__)
    return length >= kEvexMin && UseAvx512();
#else
    (void)length;
    return false;
#endif
}

}  // namespace

void ComplexKernel(double* data, int32_t M, const double* table, bool inverse) {
    Evex(M) ? evex::ComplexKernel(data, M, table, inverse) : vex::ComplexKernel(data, M, table, inverse);
}

void ComplexKernelBatch(double* data, int32_t M, int32_t count, const double* table, bool inverse) {
    Evex(M) ? evex::ComplexKernelBatch(data, M, count, table, inverse)
            : vex::ComplexKernelBatch(data, M, count, table, inverse);
}

void PermuteAndFirstPass(const double* src, double* dst, int32_t M, int32_t leaf, const double* leafTable,
                         bool inverse) {
    Evex(M) ? evex::PermuteAndFirstPass(src, dst, M, leaf, leafTable, inverse)
            : vex::PermuteAndFirstPass(src, dst, M, leaf, leafTable, inverse);
}

void BlockedPermuteAndFirstPass(const double* src, double* dst, int32_t m, int32_t leaf, const double* leafTable,
                                bool inverse) {
    Evex(int32_t{1} << m) ? evex::BlockedPermuteAndFirstPass(src, dst, m, leaf, leafTable, inverse)
                          : vex::BlockedPermuteAndFirstPass(src, dst, m, leaf, leafTable, inverse);
}

void LaterStages(double* data, int32_t M, const double* table, bool inverse, double factor) {
    Evex(M) ? evex::LaterStages(data, M, table, inverse, factor) : vex::LaterStages(data, M, table, inverse, factor);
}

void LaterStagesUpperHalf(double* data, int32_t M, const double* table, bool inverse, double factor, double* upper) {
    Evex(M) ? evex::LaterStagesUpperHalf(data, M, table, inverse, factor, upper)
            : vex::LaterStagesUpperHalf(data, M, table, inverse, factor, upper);
}

KV_AVX2 void Scale(double factor, double* data, int32_t count) {
    const V f = _mm256_set1_pd(factor);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Store(data + i, _mm256_mul_pd(Load(data + i), f));
        Store(data + i + 4, _mm256_mul_pd(Load(data + i + 4), f));
    }
    for (; i < count; ++i) data[i] *= factor;
}

KV_AVX2 void ShiftUpOne(double* data, int64_t count) {
    int64_t i = count;
    // Each chunk is loaded before the one below it is stored over.
    for (; i >= 8; i -= 8) {
        const V hi = Load(data + i - 4);
        const V lo = Load(data + i - 8);
        Store(data + i - 3, hi);
        Store(data + i - 7, lo);
    }
    for (; i > 0; --i) data[i] = data[i - 1];
}

}  // namespace kestrivox::fft::avx2

#else  // no x86: the baseline kernels serve alone

namespace kestrivox::fft::avx2 {
void ComplexKernel(double*, int32_t, const double*, bool) {}
void ComplexKernelBatch(double*, int32_t, int32_t, const double*, bool) {}
void PermuteAndFirstPass(const double*, double*, int32_t, int32_t, const double*, bool) {}
void LaterStages(double*, int32_t, const double*, bool, double) {}
void LaterStagesUpperHalf(double*, int32_t, const double*, bool, double, double*) {}
void BlockedPermuteAndFirstPass(const double*, double*, int32_t, int32_t, const double*, bool) {}
void Scale(double, double*, int32_t) {}
void ShiftUpOne(double*, int64_t) {}
}  // namespace kestrivox::fft::avx2

#endif
