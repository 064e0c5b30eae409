// Whether the allocation probe counts in this run. It stands down under
// AddressSanitizer (which owns malloc), and a tool that replaces the allocator
// (valgrind) takes the calls away from it; tests that need counts skip then.
#ifndef KESTRIVOX_TESTS_COMMON_PROBE_SUPPORT_H
#define KESTRIVOX_TESTS_COMMON_PROBE_SUPPORT_H

#include <gtest/gtest.h>

#include "host/allocation_probe.h"

namespace kestrivox::testing {

using host::ProbeCountsHere;

}  // namespace kestrivox::testing

#define KESTRIVOX_SKIP_WITHOUT_PROBE()                                                \
    do {                                                                              \
        if (!::kestrivox::testing::ProbeCountsHere())                                 \
            GTEST_SKIP() << "the allocation probe does not see the heap in this run"; \
    } while (0)

#endif  // KESTRIVOX_TESTS_COMMON_PROBE_SUPPORT_H
