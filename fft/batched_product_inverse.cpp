// The kept halves of many block convolutions against one input spectrum:
// groups of four filters through the four-lane inverse where it applies, the
// last group padded with copies of its last filter; elsewhere one filter at a
// time through RealFftProductInverseUpperHalf.
#include <cstdint>

#include "fft/batched_inverse.h"
#include "fft/real_fft.h"
#include "fft/simd_dispatch.h"

namespace kestrivox::fft {

bool BatchedInverseSupports(int32_t order) { return order == 7 || order == 9 || order == 11; }

#if defined(__x86_64__)
namespace {

bool BatchedPathApplies(const RealFftSpec* spec) { return BatchedInverseSupports(spec->order) && UseAvx2(); }

// The first 64-byte boundary at or after p.
double* Aligned64(double* p) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<double*>((at + 63) & ~std::uintptr_t{63});
}

}  // namespace
#endif

}  // namespace kestrivox::fft

extern "C" FftStatus RealFftProductInverseUpperHalves(const double* const* filters, const double* spectrum,
                                               double* const* uppers, int32_t count, const RealFftSpec* spec,
                                               void* workBuffer, double* scratch) {
    using namespace kestrivox::fft;
    if (spec == nullptr) return FftErrNullPtr;
    if (spec->tag != RealFftLiveTag) return FftErrSpec;
    if (filters == nullptr || spectrum == nullptr || uppers == nullptr || scratch == nullptr) return FftErrNullPtr;
    if (count < 0) return FftErrSize;
    for (int32_t i = 0; i < count; ++i) {
        if (filters[i] == nullptr || uppers[i] == nullptr) return FftErrNullPtr;
    }
    if (spec->order < 1) return FftErrSize;  // no upper half to keep
    if (count == 0) return FftOk;

#if defined(__x86_64__)
    if (BatchedPathApplies(spec)) {
        double* batch = Aligned64(scratch);
        double* padding = batch + BatchedWorkDoubles(spec->order);
        const double scale = spec->scaleInverse == 1 ? spec->scale : 1.0;
        for (int32_t first = 0; first < count; first += 4) {
            const double* a[4];
            double* upper[4];
            for (int32_t lane = 0; lane < 4; ++lane) {
                const bool real = first + lane < count;
                a[lane] = filters[real ? first + lane : count - 1];
                upper[lane] = real ? uppers[first + lane] : padding;
            }
            avx2::ProductInverseUpperHalves4(a, spectrum, upper, spec, scale, batch);
        }
        return FftOk;
    }
#endif
    for (int32_t i = 0; i < count; ++i) {
        const FftStatus status =
            RealFftProductInverseUpperHalf(filters[i], spectrum, scratch, uppers[i], spec, workBuffer);
        if (status != FftOk) return status;
    }
    return FftOk;
}
