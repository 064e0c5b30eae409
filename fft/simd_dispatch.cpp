#include "fft/simd_dispatch.h"

#include <cstdlib>

namespace kestrivox::fft {

namespace {

bool DetectAvx2() {
    const char* baseline = std::getenv("KESTRIVOX_FFT_BASELINE");
    if (baseline != nullptr && baseline[0] != '\0' && baseline[0] != '0') return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

}  // namespace

bool UseAvx2() {
    // Computed on the first transform (thread-safe initialisation), constant afterwards.
    static const bool kUse = DetectAvx2();
    return kUse;
}

}  // namespace kestrivox::fft
