#include "fft/simd_dispatch.h"

#include <cstdlib>
#include <cstring>

#include "fft/real_fft.h"

namespace kestrivox::fft {

namespace {

// `name` set to anything but the empty string or "0".
bool Requested(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

bool DetectAvx2() {
    if (Requested("KESTRIVOX_FFT_BASELINE")) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

bool DetectAvx512() {
    if (!UseAvx2() || Requested("KESTRIVOX_FFT_NO_AVX512")) return false;
#if defined(__x86_64__)
    // GCC's checks include the operating system's saving of the AVX-512 state.
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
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

bool UseAvx512() {
    static const bool kUse = DetectAvx512();
    return kUse;
}

}  // namespace kestrivox::fft

extern "C" int32_t FftUsesVectorKernels(void) { return kestrivox::fft::UseAvx2() ? 1 : 0; }
