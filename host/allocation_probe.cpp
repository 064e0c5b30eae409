// Interposers for the allocator, operator new/delete and pthread_mutex_lock.
// They forward to glibc's own entry points and count only while a ProbeScope
// is armed on the calling thread.
#include "host/allocation_probe.h"

// AddressSanitizer owns malloc and its relatives; under it the probe stands
// down: scopes arm nothing, counts stay zero, ProbeInstalled() is false.
#if defined(__SANITIZE_ADDRESS__)
#define KESTRIVOX_PROBE_INTERPOSES 0
#else
#define KESTRIVOX_PROBE_INTERPOSES 1
#endif

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
// The interposers below forward to these glibc names. Calling plain malloc from inside malloc
// would re-enter it without end.
void* __libc_malloc(std::size_t size);
void __libc_free(void* p);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace kestrivox::host {

namespace {

// Constant-initialised, so reading it needs no TLS initialisation (and no allocation).
constinit thread_local probe_detail::ProbeState* armed = nullptr;

#if KESTRIVOX_PROBE_INTERPOSES
// Counts one allocation of `bytes`; false when this one is to fail.
bool Admit(std::size_t bytes) {
    // This runs inside malloc, so nothing here may allocate: that would re-enter Admit.
    probe_detail::ProbeState* state = armed;
    if (state == nullptr) return true;
    uint64_t n = ++state->counts.allocations;
    state->counts.bytes += bytes;
    // With failAt 5, allocation 5 is refused and 6 passes unless failAfter is set. A refused
    // request has already been added to allocations and bytes. The zero test matters because n
    // starts at 1, so failAfter alone would refuse everything.
    if (state->failAt != 0 && (n == state->failAt || (state->failAfter && n > state->failAt))) {
        ++state->counts.injectedFailures;
        return false;
    }
    return true;
}

void NoteFree(void* p) {
    // A block allocated before the scope began still counts when freed inside it, so frees can
    // exceed allocations.
    if (p != nullptr && armed != nullptr) ++armed->counts.frees;
}

// 12 & 11 is 8, so 12 is rejected; 8 & 7 is 0. Zero needs its own test because 0 & anything is 0.
bool IsPowerOfTwo(std::size_t x) { return x != 0 && (x & (x - 1)) == 0; }

using MutexLockFn = int (*)(pthread_mutex_t*);
// RTLD_NEXT searches past the object holding this code; finding the interposer itself would make
// it call itself forever.
MutexLockFn RealMutexLock() {
    // Resolved once; the loader's own locking does not come through here.
    static MutexLockFn real = reinterpret_cast<MutexLockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return real;
}

// Calls glibc directly rather than memalign, so each request is admitted once. It leaves errno
// alone on a refusal; memalign sets it afterwards.
void* AlignedAllocation(std::size_t alignment, std::size_t size) {
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    if (!Admit(size)) return nullptr;
    return __libc_memalign(alignment, size);
}

// operator new: malloc's answer, or the new-handler loop and std::bad_alloc.
void* NewOrThrow(std::size_t size) {
    if (size == 0) size = 1;
    for (;;) {
        // The interposed malloc does the counting, so each turn of the loop is a new allocation.
        // If only number 3 is set to fail and a new-handler returns, the retry is number 4 and
        // reaches glibc.
        void* p = malloc(size);
        if (p != nullptr) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* AlignedNewOrThrow(std::size_t size, std::align_val_t alignment) {
    if (size == 0) size = 1;
    for (;;) {
        void* p = AlignedAllocation(static_cast<std::size_t>(alignment), size);
        if (p != nullptr) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

// Goes to __libc_free rather than free, which would count the same delete twice. Glibc's free also
// takes memalign blocks, so the sized and aligned forms can share this path.
void DeleteAny(void* p) noexcept {
    NoteFree(p);
    __libc_free(p);
}

#endif  // KESTRIVOX_PROBE_INTERPOSES

}  // namespace

// outer_ takes the old pointer before armed is replaced. Scopes must end in reverse order on the
// thread that made them, or armed would point at the wrong state.
ProbeScope::ProbeScope() : outer_(armed) { armed = &state_; }

ProbeScope::~ProbeScope() { armed = outer_; }

ProbeCounts ProbeScope::counts() const { return state_.counts; }

void ProbeScope::FailAllocation(uint64_t k, bool andAfter) {
    // Turns k into the absolute number Admit compares: after 3 counted allocations, k = 2 gives
    // failAt 5.
    state_.failAt = k == 0 ? 0 : state_.counts.allocations + k;
    state_.failAfter = andAfter;
}

bool ProbeInstalled() { return KESTRIVOX_PROBE_INTERPOSES != 0; }

namespace {

// Called through volatile pointers so that the compiler cannot drop the pair.
void* (*volatile probeAllocate)(std::size_t) = std::malloc;
void (*volatile probeRelease)(void*) = std::free;

bool MeasureProbe() {
    if (!ProbeInstalled()) return false;
    ProbeScope scope;
    void* p = probeAllocate(24);
    probeRelease(p);
    const ProbeCounts counts = scope.counts();
    // Zero means the calls bypassed the interposers; more than one means extra calls were counted.
    // Either way exact counts cannot be relied on here.
    return counts.allocations == 1 && counts.frees == 1;
}

}  // namespace

bool ProbeCountsHere() {
    static const bool counts = MeasureProbe();
    return counts;
}

}  // namespace kestrivox::host

#if KESTRIVOX_PROBE_INTERPOSES
using kestrivox::host::Admit;
using kestrivox::host::NoteFree;

// ---- C allocator --------------------------------------------------------------------

extern "C" void* malloc(std::size_t size) noexcept {
    if (!Admit(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

extern "C" void free(void* p) noexcept {
    NoteFree(p);
    __libc_free(p);
}

extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
    std::size_t bytes = 0;
    // An overflowing product is refused before Admit, so it is not counted and does not use up a
    // number set by FailAllocation.
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    if (!Admit(bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, std::size_t size) noexcept {
    if (p != nullptr && size == 0) {  // glibc frees and returns null
        // Counted as a free and not passed to Admit, so an injected failure cannot hit it.
        NoteFree(p);
        return __libc_realloc(p, 0);
    }
    // A resize counts as one allocation of the whole new size and no free: growing 100 bytes to
    // 150 adds 150. A refusal returns before p is touched, so the old block stays valid.
    if (!Admit(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(p, size);
}

extern "C" void* reallocarray(void* p, std::size_t count, std::size_t size) noexcept {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, bytes);
}

extern "C" void* memalign(std::size_t alignment, std::size_t size) noexcept {
    void* p = kestrivox::host::AlignedAllocation(alignment, size);
    if (p == nullptr) errno = ENOMEM;
    return p;
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return memalign(alignment, size); }

extern "C" int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    // The power-of-two test is what rejects 0, which passes the remainder test. With 8-byte
    // pointers, 4 is a power of two but still gives EINVAL.
    if (!kestrivox::host::IsPowerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    void* p = kestrivox::host::AlignedAllocation(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

extern "C" void* valloc(std::size_t size) noexcept {
    if (!Admit(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_valloc(size);
}

extern "C" void* pvalloc(std::size_t size) noexcept {
    if (!Admit(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    // Admit has counted the size asked for, without the rounding up to whole pages done here.
    return __libc_pvalloc(size);
}

// ---- locks ------------------------------------------------------------------------

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
    // Counted before the real call, so a lock that waits or returns an error is included.
    if (kestrivox::host::armed != nullptr) ++kestrivox::host::armed->counts.locks;
    return kestrivox::host::RealMutexLock()(mutex);
}

// ---- operator new / delete, every form -------------------------------------------------

void* operator new(std::size_t size) { return kestrivox::host::NewOrThrow(size); }
void* operator new[](std::size_t size) { return kestrivox::host::NewOrThrow(size); }
// malloc counts the request, and a refusal comes back as null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return malloc(size == 0 ? 1 : size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return kestrivox::host::AlignedNewOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return kestrivox::host::AlignedNewOrThrow(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return kestrivox::host::AlignedAllocation(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return kestrivox::host::AlignedAllocation(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

void operator delete(void* p) noexcept { kestrivox::host::DeleteAny(p); }
void operator delete[](void* p) noexcept { kestrivox::host::DeleteAny(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { kestrivox::host::DeleteAny(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { kestrivox::host::DeleteAny(p); }
void operator delete(void* p, std::size_t) noexcept { kestrivox::host::DeleteAny(p); }
void operator delete[](void* p, std::size_t) noexcept { kestrivox::host::DeleteAny(p); }
void operator delete(void* p, std::align_val_t) noexcept { kestrivox::host::DeleteAny(p); }
void operator delete[](void* p, std::align_val_t) noexcept { kestrivox::host::DeleteAny(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { kestrivox::host::DeleteAny(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { kestrivox::host::DeleteAny(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { kestrivox::host::DeleteAny(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { kestrivox::host::DeleteAny(p); }

#endif  // KESTRIVOX_PROBE_INTERPOSES
