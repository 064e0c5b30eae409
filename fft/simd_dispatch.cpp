#include "fft/simd_dispatch.h"

#include <cstdlib>
#include <cstring>

#include "fft/real_fft.h"

namespace kestrivox::fft {

namespace {

// KESTRIVOX_FFT_BASELINE set to anything but the empty string or "0".
bool BaselineRequested() {
    const char* value = std::getenv("KESTRIVOX_FFT_BASELINE");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

bool DetectAvx2() {
    if (BaselineRequested()) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

}  // namespace

bool UseAvx2() {
    // Computed on the first call (thread-safe initialisation), constant afterwards.
    static const bool kUse = DetectAvx2();
    return kUse;
}

}  // namespace kestrivox::fft

extern "C" int32_t FftUsesVectorKernels(void) { return kestrivox::fft::UseAvx2() ? 1 : 0; }
