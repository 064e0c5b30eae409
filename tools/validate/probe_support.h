// Whether the host's allocation probe really sees this process's allocations.
// Under AddressSanitizer the sanitizer owns malloc and the probe stands down;
// checks that need the counts then say that they could not measure.
#ifndef KESTRIVOX_TOOLS_VALIDATE_PROBE_SUPPORT_H
#define KESTRIVOX_TOOLS_VALIDATE_PROBE_SUPPORT_H

#include <cstdint>

#include "host/allocation_probe.h"

namespace kestrivox::validate {

// True when an allocation made inside a ProbeScope is counted. Tested once.
bool ProbeCounts();

// Allocations that were made (not failed) minus frees.
inline int64_t Outstanding(const host::ProbeCounts& c) {
    return static_cast<int64_t>(c.allocations) - static_cast<int64_t>(c.injectedFailures) -
           static_cast<int64_t>(c.frees);
}

}  // namespace kestrivox::validate

#endif  // KESTRIVOX_TOOLS_VALIDATE_PROBE_SUPPORT_H
