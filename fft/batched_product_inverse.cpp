// Many inverse transforms at once: the kept halves of block convolutions
// against one input spectrum, and whole inverse transforms. Groups of four go
// through the four-lane inverse where it applies (groups of eight through the
// eight-lane one with AVX-512), the last group padded with copies of its last
// input; elsewhere one transform at a time.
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

// Calls run(lanes, in, out) for each group from the first: eight lanes while
// more than four transforms remain (where `eight`), else four. in[lane] and
// out[lane] are the callers' inputs and places; lanes past `count` repeat the
// last input and write the padding block.
template <typename Run>
void ForEachGroup(const double* const* inputs, double* const* places, int32_t count, double* padding, bool eight,
                  Run run) {
    for (int32_t first = 0; first < count;) {
        const int32_t lanes = eight && count - first > 4 ? 8 : 4;
        const double* in[8];
        double* out[8];
        for (int32_t lane = 0; lane < lanes; ++lane) {
            const bool real = first + lane < count;
            in[lane] = inputs[real ? first + lane : count - 1];
            out[lane] = real ? places[first + lane] : padding;
        }
        run(lanes, in, out);
        first += lanes;
    }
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
        ForEachGroup(filters, uppers, count, padding, UseAvx512(),
                     [&](int32_t lanes, const double* const a[8], double* const upper[8]) {
                         if (lanes == 8) {
                             avx512::ProductInverseUpperHalves8(a, spectrum, upper, spec, scale, batch);
                         } else {
                             avx2::ProductInverseUpperHalves4(a, spectrum, upper, spec, scale, batch);
                         }
                     });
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

extern "C" FftStatus RealFftInverseMany(const double* const* src, double* const* dst, int32_t count,
                                        const RealFftSpec* spec, void* workBuffer, double* scratch) {
    using namespace kestrivox::fft;
    if (spec == nullptr) return FftErrNullPtr;
    if (spec->tag != RealFftLiveTag) return FftErrSpec;
    if (src == nullptr || dst == nullptr || scratch == nullptr) return FftErrNullPtr;
    if (count < 0) return FftErrSize;
    for (int32_t i = 0; i < count; ++i) {
        if (src[i] == nullptr || dst[i] == nullptr) return FftErrNullPtr;
    }
#if defined(__x86_64__)
    if (count > 0 && BatchedPathApplies(spec)) {
        double* batch = Aligned64(scratch);
        double* padding = batch + BatchedWorkDoubles(spec->order);
        const double scale = spec->scaleInverse == 1 ? spec->scale : 1.0;
        ForEachGroup(src, dst, count, padding, UseAvx512(),
                     [&](int32_t lanes, const double* const in[8], double* const out[8]) {
                         if (lanes == 8) {
                             avx512::InverseWhole8(in, out, spec, scale, batch);
                         } else {
                             avx2::InverseWhole4(in, out, spec, scale, batch);
                         }
                     });
        return FftOk;
    }
#endif
    (void)scratch;
    for (int32_t i = 0; i < count; ++i) {
        const FftStatus status = RealFftInverse(src[i], dst[i], spec, workBuffer);
        if (status != FftOk) return status;
    }
    return FftOk;
}
