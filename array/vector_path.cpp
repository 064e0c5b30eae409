#include "array/vector_path.h"

#include "fft/real_fft.h"

namespace kestrivox::array::detail {

bool UseVectorKernels() {
#if defined(KESTRIVOX_HAVE_AVX2_TRIG)
    // The engine's choice, so that one switch (KESTRIVOX_FFT_BASELINE) sends
    // the transforms and the filter design the same way.
    static const bool vector = FftUsesVectorKernels() == 1;
    return vector;
#else
    return false;
#endif
}

}  // namespace kestrivox::array::detail
