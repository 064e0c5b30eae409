// Bin-by-bin product of two packed spectra (the spectrum of their circular
// convolution). Each pair is read in full before it is written, so dst may be a or b.
#include "fft/real_fft.h"

namespace {

// dst[re], dst[im] = a * b as complex numbers, over `pairs` pairs starting at position 1.
void MulPairs(const double* a, const double* b, double* dst, int32_t pairs) {
    for (int32_t p = 0; p < pairs; ++p) {
        const int32_t re = 2 * p + 1;
        const int32_t im = 2 * p + 2;
        const double ar = a[re], ai = a[im], br = b[re], bi = b[im];
        dst[re] = ar * br - ai * bi;
        dst[im] = ar * bi + ai * br;
    }
}

void MulPacked(const double* a, const double* b, double* dst, int32_t length) {
    dst[0] = a[0] * b[0];
    int32_t pairs = (length - 1) / 2;
    if (length % 2 == 0) {
        dst[length - 1] = a[length - 1] * b[length - 1];
        pairs = (length - 2) / 2;
    }
    MulPairs(a, b, dst, pairs);
}

}  // namespace

extern "C" FftStatus MulPackedSpectra(const double* a, const double* b, double* dst, int32_t length) {
    // The form is chosen by addresses before any check.
    if (b == dst) {
        // dst multiplied by a
        if (a == nullptr || dst == nullptr) return FftErrNullPtr;
        if (length < 1) return FftErrSize;
        MulPacked(dst, a, dst, length);
        return FftOk;
    }
    if (a == dst) {
        // dst multiplied by b
        if (b == nullptr || dst == nullptr) return FftErrNullPtr;
        if (length < 1) return FftErrSize;
        MulPacked(dst, b, dst, length);
        return FftOk;
    }
    if (a == nullptr || b == nullptr || dst == nullptr) return FftErrNullPtr;
    if (length < 1) return FftErrSize;
    MulPacked(a, b, dst, length);
    return FftOk;
}
