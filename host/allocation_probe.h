// Allocation and lock probe. Linking kestrivox_allocation_probe into an
// executable interposes malloc, calloc, realloc, free, the aligned variants,
// every operator new and delete, and pthread_mutex_lock for the whole process
// (loaded modules included). Nothing is counted unless a ProbeScope is alive
// on the calling thread, and then only that thread's calls.
#ifndef KESTRIVOX_HOST_ALLOCATION_PROBE_H
#define KESTRIVOX_HOST_ALLOCATION_PROBE_H

#include <cstdint>

namespace kestrivox::host {

struct ProbeCounts {
    uint64_t allocations = 0;  // malloc, calloc, realloc, aligned variants, operator new (counted once)
    uint64_t frees = 0;        // free / operator delete of a non-null pointer
    uint64_t bytes = 0;        // bytes requested by the counted allocations
    uint64_t locks = 0;        // pthread_mutex_lock calls (std::mutex included)
    uint64_t injectedFailures = 0;
};

namespace probe_detail {
struct ProbeState {
    ProbeCounts counts;
    uint64_t failAt = 0;     // 1-based index of the allocation to fail, 0: none
    bool failAfter = false;  // every allocation after failAt fails too
};
}  // namespace probe_detail

// Arms the probe on this thread for its lifetime. Scopes nest: an inner scope
// counts on its own and the outer one resumes afterwards (without the inner counts).
class ProbeScope {
public:
    ProbeScope();
    ~ProbeScope();
    ProbeScope(const ProbeScope&) = delete;
    ProbeScope& operator=(const ProbeScope&) = delete;

    ProbeCounts counts() const;

    // The k-th allocation (1-based) counted from now on in this scope fails:
    // malloc and friends return null, operator new throws std::bad_alloc
    // (the nothrow forms return null). With `andAfter`, every later one fails too.
    // k = 0 disarms the injection.
    void FailAllocation(uint64_t k, bool andAfter = false);

private:
    probe_detail::ProbeState state_;
    probe_detail::ProbeState* outer_;  // the enclosing scope on this thread, or null
};

// True once the probe's interposers are in the executable. Referencing it is
// also what keeps the probe's object file in a link.
bool ProbeInstalled();

// Whether the probe really counts here: installed, and seeing this process's
// heap (under AddressSanitizer the sanitizer owns malloc and the probe stands
// down; valgrind takes the calls away from it). Measured once, with one
// malloc and free in a scope of its own; call it outside any ProbeScope.
// Checks and tests that need counts skip or say they could not measure.
bool ProbeCountsHere();

}  // namespace kestrivox::host

#endif  // KESTRIVOX_HOST_ALLOCATION_PROBE_H
