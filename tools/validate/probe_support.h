// The validator's reading of the host's allocation probe. Whether the probe
// counts at all is host::ProbeCountsHere(); checks that need the counts say
// they could not measure when it is false.
#ifndef KESTRIVOX_TOOLS_VALIDATE_PROBE_SUPPORT_H
#define KESTRIVOX_TOOLS_VALIDATE_PROBE_SUPPORT_H

#include <cstdint>

#include "host/allocation_probe.h"

namespace kestrivox::validate {

// Allocations that were made (not failed) minus frees.
inline int64_t Outstanding(const host::ProbeCounts& c) {
    return static_cast<int64_t>(c.allocations) - static_cast<int64_t>(c.injectedFailures) -
           static_cast<int64_t>(c.frees);
}

}  // namespace kestrivox::validate

#endif  // KESTRIVOX_TOOLS_VALIDATE_PROBE_SUPPORT_H
