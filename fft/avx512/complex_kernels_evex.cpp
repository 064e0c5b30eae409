// The kernel passes built for AVX-512VL's encoding (see kernel_pass_builds.h).
#include "fft/avx2/kernel_pass_builds.h"

#if defined(__x86_64__)

#define KV_AVX2 __attribute__((target("avx2,fma,avx512f,avx512vl")))

#include "fft/avx2/complex_pairs.h"
#include "fft/avx2/reversed_counter.h"

namespace kestrivox::fft::avx2::evex {

#include "fft/avx2/complex_kernel_passes.inc"

}  // namespace kestrivox::fft::avx2::evex

#else  // not x86-64: UseAvx512() is false, nothing calls these

namespace kestrivox::fft::avx2::evex {
void ComplexKernel(double*, int32_t, const double*, bool) {}
void ComplexKernelBatch(double*, int32_t, int32_t, const double*, bool) {}
void PermuteAndFirstPass(const double*, double*, int32_t, int32_t, const double*, bool) {}
void BlockedPermuteAndFirstPass(const double*, double*, int32_t, int32_t, const double*, bool) {}
void LaterStages(double*, int32_t, const double*, bool, double) {}
void LaterStagesUpperHalf(double*, int32_t, const double*, bool, double, double*) {}
}  // namespace kestrivox::fft::avx2::evex

#endif
