#include "array/block_copy.h"

#include <cstddef>
#include <cstring>

#include "array/vector_path.h"

#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
#include <immintrin.h>
#endif

namespace kestrivox::array {
namespace {

// From the end down, four values read before four are written (the compiler
// pairs them into vector moves; the loop is not a library copy).
void CopyDownwards(double* dst, const double* src, std::size_t count) {
    std::size_t i = count;
    for (; i >= 4; i -= 4) {
        const double a = src[i - 4], b = src[i - 3], c = src[i - 2], d = src[i - 1];
        dst[i - 1] = d;
        dst[i - 2] = c;
        dst[i - 3] = b;
        dst[i - 4] = a;
    }
    for (; i > 0; --i) {
        dst[i - 1] = src[i - 1];
    }
}

#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
// The same with 32-byte moves, eight values read before eight are written.
[[gnu::target("avx")]] void CopyDownwardsAvx(double* dst, const double* src, std::size_t count) {
    std::size_t i = count;
    for (; i >= 8; i -= 8) {
        const __m256d lo = _mm256_loadu_pd(src + i - 8);
        const __m256d hi = _mm256_loadu_pd(src + i - 4);
        _mm256_storeu_pd(dst + i - 4, hi);
        _mm256_storeu_pd(dst + i - 8, lo);
    }
    CopyDownwards(dst, src, i);
}
#endif

}  // namespace

void CopySamples(double* dst, const double* src, int32_t count) {
    if (count <= 0) {
        return;
    }
    const auto n = static_cast<std::size_t>(count);
    const std::uintptr_t distance =
        (reinterpret_cast<std::uintptr_t>(dst) - reinterpret_cast<std::uintptr_t>(src)) & 4095u;
    if (distance != 0 && distance < AliasingWindowBytes) {
#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
        if (detail::UseVectorKernels()) {
            CopyDownwardsAvx(dst, src, n);
            return;
        }
#endif
        CopyDownwards(dst, src, n);
    } else {
        std::memcpy(dst, src, sizeof(double) * n);
    }
}

}  // namespace kestrivox::array
