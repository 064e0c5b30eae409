// Thin C wrappers over the FFT engine: one spec with its own work buffer per handle.
#include <string>

#include "capi/kestrivox_host_c.h"
#include "capi/last_error.h"
#include "fft/real_fft.h"

using kestrivox::capi::Fail;
using kestrivox::capi::Guarded;

// The handle owns both spec and work, and kestrivox_fft_free releases them. Every transform on a
// handle uses the same work buffer, so two threads must not run transforms on one handle at once,
// even though the functions take it as const.
struct KestrivoxFft {
    RealFftSpec* spec = nullptr;
    void* work = nullptr;  // from FftAlignedAlloc; null when the order needs none
    int32_t order = 0;
};

namespace {

// The numeric status is always included, so a code without a case here can still be identified.
std::string EngineMessage(const char* what, FftStatus status) {
    const char* reason = "unknown status";
    switch (status) {
        case FftErrSize: reason = "size below 1"; break;
        case FftErrNullPtr: reason = "null pointer"; break;
        case FftErrNoMemory: reason = "out of memory"; break;
        case FftErrOrder: reason = "order outside 0 to 27"; break;
        case FftErrFlag: reason = "scaling flag not one of 1, 2, 4, 8"; break;
        case FftErrSpec: reason = "spec is not live"; break;
        case FftErrAlign: reason = "block not 64-byte aligned"; break;
        default: break;
    }
    return std::string(what) + ": engine status " + std::to_string(status) + " (" + reason + ")";
}

// Lack of memory keeps its own code for the caller; every other engine status becomes
// KestrivoxErrFft, with the detail in the message.
int32_t EngineFail(const char* what, FftStatus status) {
    return Fail(status == FftErrNoMemory ? KestrivoxErrNoMemory : KestrivoxErrFft, EngineMessage(what, status));
}

using Transform = FftStatus (*)(const double*, double*, const RealFftSpec*, void*);

// Shared body of both directions. Only null is checked: the buffers arrive without lengths, so the
// caller must size them for the order.
int32_t Run(const KestrivoxFft* fft, const double* src, double* dst, Transform transform, const char* what) {
    return Guarded(what, [&]() -> int32_t {
        if (fft == nullptr || src == nullptr || dst == nullptr)
            return Fail(KestrivoxErrArgument, std::string(what) + ": null handle or buffer");
        FftStatus status = transform(src, dst, fft->spec, fft->work);
        return status == FftOk ? KestrivoxOk : EngineFail(what, status);
    });
}

}  // namespace

extern "C" {

KestrivoxFft* kestrivox_fft_create(int32_t order, int32_t scaling) {
    // Stays null on every failing path, since it is assigned only once the spec and any work
    // buffer exist.
    KestrivoxFft* made = nullptr;
    Guarded("fft create", [&]() -> int32_t {
        auto* fft = new KestrivoxFft();
        fft->order = order;
        FftStatus status = RealFftInitAlloc(&fft->spec, order, scaling, 0);
        if (status != FftOk) {
            delete fft;
            return EngineFail("fft create", status);
        }
        int32_t workBytes = 0;
        status = RealFftGetBufSize(fft->spec, &workBytes);
        // A size of 0 is no error: work stays null and is passed to the transforms like that.
        if (status == FftOk && workBytes > 0) {
            fft->work = FftAlignedAlloc(workBytes);
            if (fft->work == nullptr) status = FftErrNoMemory;
        }
        if (status != FftOk) {
            // The spec exists by now, so the full release is needed here and not a plain delete.
            kestrivox_fft_free(fft);
            return EngineFail("fft create", status);
        }
        made = fft;
        return KestrivoxOk;
    });
    return made;
}

void kestrivox_fft_free(KestrivoxFft* fft) {
    if (fft == nullptr) return;
    if (fft->spec != nullptr) RealFftFree(fft->spec);
    // Reached with null when the order needs no work buffer or its allocation failed, so
    // FftAlignedFree has to accept null.
    FftAlignedFree(fft->work);
    delete fft;
}

// 0 is a valid order, so a null handle is reported as -1.
int32_t kestrivox_fft_order(const KestrivoxFft* fft) { return fft != nullptr ? fft->order : -1; }

int32_t kestrivox_fft_forward(const KestrivoxFft* fft, const double* src, double* dst) {
    return Run(fft, src, dst, &RealFftForward, "fft forward");
}

int32_t kestrivox_fft_inverse(const KestrivoxFft* fft, const double* src, double* dst) {
    return Run(fft, src, dst, &RealFftInverse, "fft inverse");
}

}  // extern "C"
