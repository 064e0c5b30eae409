// The engine's only way to the heap: one allocate and one release routine.
// A block is over-allocated by 64 bytes plus a pointer slot; the heap block's
// address is kept in the slot just below the returned 64-byte boundary.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fft/real_fft.h"

extern "C" {

void* FftAlignedAlloc(int64_t size) {
    if (size <= 0) return nullptr;
    constexpr uint64_t kSlot = sizeof(void*);
    // The request is size + 64 + kSlot, computed unsigned so that a size near
    // INT64_MAX cannot overflow. It must also fit in ptrdiff_t: no larger block
    // can be indexed, and such a request is refused before the heap sees it.
    constexpr uint64_t kLimit = PTRDIFF_MAX;
    const auto wanted = static_cast<uint64_t>(size);
    if (wanted > kLimit - 64 - kSlot) return nullptr;
    void* heap = std::malloc(static_cast<size_t>(wanted + 64 + kSlot));
    if (heap == nullptr) return nullptr;
    const auto base = reinterpret_cast<uintptr_t>(heap) + static_cast<uintptr_t>(kSlot);
    const uintptr_t aligned = (base + 63u) & ~static_cast<uintptr_t>(63u);
    std::memcpy(reinterpret_cast<void*>(aligned - kSlot), &heap, sizeof heap);
    return reinterpret_cast<void*>(aligned);
}

void FftAlignedFree(void* p) {
    if (p == nullptr) return;
    void* heap = nullptr;
    std::memcpy(&heap, static_cast<uint8_t*>(p) - sizeof(void*), sizeof heap);
    std::free(heap);
}

FftStatus FftZeroBytes(void* p, int32_t length) {
    if (p == nullptr) return FftErrNullPtr;
    if (length < 1) return FftErrSize;
    std::memset(p, 0, static_cast<size_t>(length));
    return FftOk;
}

FftStatus FftZeroDoubles(double* p, int32_t count) {
    if (p == nullptr) return FftErrNullPtr;
    if (count < 1) return FftErrSize;
    for (int32_t i = 0; i < count; ++i) p[i] = 0.0;
    return FftOk;
}

}  // extern "C"
