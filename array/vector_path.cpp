#include "array/vector_path.h"

#include <cstdlib>
#include <cstring>

namespace kestrivox::array::detail {
namespace {

bool BaselineRequested() {
    const char* value = std::getenv("KESTRIVOX_FFT_BASELINE");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

bool ChooseVectorKernels() {
#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
    return !BaselineRequested() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    (void)BaselineRequested;
    return false;
#endif
}

}  // namespace

bool UseVectorKernels() {
    static const bool vector = ChooseVectorKernels();
    return vector;
}

}  // namespace kestrivox::array::detail
