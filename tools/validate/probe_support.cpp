#include "tools/validate/probe_support.h"

#include <cstdlib>

namespace kestrivox::validate {

namespace {

// Called through a volatile pointer so that the compiler cannot drop the pair.
void* (*volatile allocate)(std::size_t) = std::malloc;
void (*volatile release)(void*) = std::free;

bool Measure() {
    if (!host::ProbeInstalled()) return false;
    host::ProbeScope scope;
    void* p = allocate(24);
    release(p);
    const host::ProbeCounts counts = scope.counts();
    return counts.allocations == 1 && counts.frees == 1;
}

}  // namespace

bool ProbeCounts() {
    static const bool works = Measure();
    return works;
}

}  // namespace kestrivox::validate
