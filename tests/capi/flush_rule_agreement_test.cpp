// The command-line tool (the host's FlushLength) and the C API (hence the Python package) flush by one
// rule: over a grid of settings both give the same tail, so a file from the tool and an array from
// simulate() have one length.
#include <gtest/gtest.h>

#include "capi/kestrivox_host_c.h"
#include "host/effect_facts.h"

namespace {

TEST(FlushRuleAgreement, ToolAndCApiGiveOneLength) {
    const int32_t rates[] = {8000, 44100, 48000, 96000};
    const int32_t micCounts[] = {1, 2, 4, 8, 77, 500};
    const double spacings[] = {0.0, 0.01, 343.7 / 48000, 2 * 343.7 / 48000, 0.0173, 1.0, 100.0};
    const double directions[] = {-90.0, -41.5, -30.0, 0.0, 12.0, 30.0, 45.0, 89.9, 90.0};
    for (int32_t rate : rates)
        for (int32_t mics : micCounts)
            for (double spacing : spacings)
                for (double direction : directions)
                    ASSERT_EQ(kestrivox_output_length(1000, mics, spacing, direction, rate),
                              1000 + kestrivox::host::FlushLength(mics, spacing, direction, rate))
                        << mics << " mics, spacing " << spacing << ", direction " << direction << ", rate " << rate;
}

}  // namespace
