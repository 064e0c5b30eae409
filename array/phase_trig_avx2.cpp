// Four-lane cosine and sine through glibc's libmvec AVX2 entry points. This
// file alone is compiled with -mavx2; it is reached only after a CPU check.
#include <immintrin.h>

#include "array/phase_trig_internal.h"

extern "C" {
__m256d _ZGVdN4v_cos(__m256d x);
__m256d _ZGVdN4v_sin(__m256d x);
}

namespace kestrivox::array::detail {

void CosSinPhasesAvx2(const double* phases, double* cosOut, double* sinOut, int32_t count) {
    int32_t j = 0;
    for (; j + 4 <= count; j += 4) {
        const __m256d x = _mm256_loadu_pd(phases + j);
        _mm256_storeu_pd(cosOut + j, _ZGVdN4v_cos(x));
        _mm256_storeu_pd(sinOut + j, _ZGVdN4v_sin(x));
    }
    if (j < count) {
        // The tail goes through the same kernel, padded with zeros, so every
        // value of a run comes from one implementation.
        alignas(32) double x[4] = {0.0, 0.0, 0.0, 0.0};
        alignas(32) double c[4];
        alignas(32) double s[4];
        const int32_t rest = count - j;
        for (int32_t t = 0; t < rest; ++t) {
            x[t] = phases[j + t];
        }
        const __m256d v = _mm256_load_pd(x);
        _mm256_store_pd(c, _ZGVdN4v_cos(v));
        _mm256_store_pd(s, _ZGVdN4v_sin(v));
        for (int32_t t = 0; t < rest; ++t) {
            cosOut[j + t] = c[t];
            sinOut[j + t] = s[t];
        }
    }
}

}  // namespace kestrivox::array::detail
