// The product of two packed spectra transformed back, with the product fused
// into the inverse's first pass on the vector path; the other steps are those
// of RealFftInverse at orders 9 to 11.
#include <cstring>

#include "fft/avx2/stages.h"
#include "fft/real_fft.h"
#include "fft/simd_dispatch.h"
#include "fft/transform_common.h"
#include "fft/transform_stages.h"

namespace kestrivox::fft {

namespace {

// The fused form is taken only where its products round as MulPackedSpectra's
// do: on x86-64 with the vector path (the 32-bit build multiplies the pairs
// with scalar code, whose rounding the vector product need not match), and
// only where RealFftInverse runs the merge it fuses into (orders 7 to 9
// split their spectrum otherwise, so there the product is formed first).
bool FusedProductApplies(const double* a, const double* b, const double* dst, const RealFftSpec* spec) {
#if defined(__x86_64__)
    if (a == nullptr || b == nullptr || dst == nullptr || spec == nullptr) return false;
    if (dst == a || dst == b || spec->tag != RealFftLiveTag) return false;
    return spec->order >= 10 && spec->order <= 11 && UseAvx2();
#else
    (void)a, (void)b, (void)dst, (void)spec;
    return false;
#endif
}

// upper: null for the whole result in dst, else where the upper half goes.
FftStatus ProductInverseInto(const double* a, const double* b, double* dst, double* upper, const RealFftSpec* spec,
                             void* workBuffer) {
    if (!FusedProductApplies(a, b, dst, spec)) {
        // The length comes from the spec, so the spec is checked first.
        if (spec == nullptr) return FftErrNullPtr;
        if (spec->tag != RealFftLiveTag) return FftErrSpec;
        if (a == nullptr || b == nullptr || dst == nullptr) return FftErrNullPtr;
        // The work area is taken before the product is written, so that a
        // failed allocation leaves dst as it was.
        WorkArea area;
        if (!area.Acquire(spec, workBuffer)) return FftErrNoMemory;
        const FftStatus product = MulPackedSpectra(a, b, dst, int32_t{1} << spec->order);
        if (product != FftOk) return product;
        const FftStatus inverse = RealFftInverseInPlace(dst, spec, area.Get() != nullptr ? area.Get() : workBuffer);
        if (inverse == FftOk && upper != nullptr) {
            const int64_t half = (int64_t{1} << spec->order) / 2;
            std::memcpy(upper, dst + half, sizeof(double) * static_cast<size_t>(half));
        }
        return inverse;
    }
    // As RealFftInverse on the vector path, with the product read in place of
    // the packed spectrum by the first pass.
    const int32_t order = spec->order;
    const int32_t half = int32_t{1} << (order - 1);
    avx2::InverseProductMerge(a, b, dst, half, spec->inverseMerge);
    const bool firstPassDone = PermuteHalf(dst, dst, half, order - 1, spec, true);
    const bool scaled = spec->scaleInverse == 1;
    if (firstPassDone && upper != nullptr) {
        avx2::LaterStagesUpperHalf(dst, half, spec->radix4Twiddles, true, scaled ? spec->scale : 1.0, upper);
        return FftOk;
    }
    if (firstPassDone) {
        avx2::LaterStages(dst, half, spec->radix4Twiddles, true, scaled ? spec->scale : 1.0);
    } else {
        ComplexInverseKernel(dst, half, spec->radix4Twiddles);
        if (scaled) ScaleDoubles(spec->scale, dst, 2 * half);
    }
    if (upper != nullptr) std::memcpy(upper, dst + half, sizeof(double) * static_cast<size_t>(half));
    return FftOk;
}

}  // namespace

}  // namespace kestrivox::fft

extern "C" {

FftStatus RealFftProductInverse(const double* a, const double* b, double* dst, const RealFftSpec* spec,
                                void* workBuffer) {
    return kestrivox::fft::ProductInverseInto(a, b, dst, nullptr, spec, workBuffer);
}

FftStatus RealFftProductInverseUpperHalf(const double* a, const double* b, double* scratch, double* upper,
                                         const RealFftSpec* spec, void* workBuffer) {
    if (upper == nullptr) return FftErrNullPtr;
    return kestrivox::fft::ProductInverseInto(a, b, scratch, upper, spec, workBuffer);
}

}  // extern "C"
