// Internal: pieces both real transform directions share.
#ifndef KESTRIVOX_FFT_TRANSFORM_COMMON_H
#define KESTRIVOX_FFT_TRANSFORM_COMMON_H

#include <cstdint>

#include "fft/real_fft.h"
#include "fft/tables.h"

namespace kestrivox::fft {

// The work area of one transform: the caller's buffer rounded up to 64 bytes,
// or a block obtained here and released by the destructor.
class WorkArea {
public:
    WorkArea() = default;
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;
    ~WorkArea() { FftAlignedFree(owned_); }

    // False when the area had to be allocated and the allocation failed.
    bool Acquire(const RealFftSpec* spec, void* workBuffer) {
        if (spec->workSize <= 0) return true;
        if (workBuffer != nullptr) {
            area_ = reinterpret_cast<double*>(AlignUp64(workBuffer));
            return true;
        }
        owned_ = FftAlignedAlloc(spec->workSize);
        area_ = static_cast<double*>(owned_);
        return owned_ != nullptr;
    }
    double* Get() const { return area_; }

private:
    double* area_ = nullptr;
    void* owned_ = nullptr;
};

// Checks shared by the four transforms: spec, its tag, then src and dst.
inline FftStatus CheckTransformArgs(const double* src, const double* dst, const RealFftSpec* spec) {
    if (spec == nullptr) return FftErrNullPtr;
    if (spec->tag != RealFftLiveTag) return FftErrSpec;
    if (src == nullptr || dst == nullptr) return FftErrNullPtr;
    return FftOk;
}

}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_TRANSFORM_COMMON_H
