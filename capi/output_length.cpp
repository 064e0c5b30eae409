// The effect's facts as the C API reports them: the host's one statement of
// the latency and the flush rule, which the command-line tool uses too.
#include <cstdint>

#include "capi/kestrivox_host_c.h"
#include "host/effect_facts.h"

static_assert(KestrivoxLatency == kestrivox::host::EffectLatency, "the C header restates the host's latency");

extern "C" int64_t kestrivox_latency(void) { return kestrivox::host::EffectLatency; }

extern "C" double kestrivox_max_delay(int32_t mics, double spacing, double directionDeg, int32_t rate) {
    return kestrivox::host::MaxDelay(mics, spacing, directionDeg, rate);
}

extern "C" int64_t kestrivox_output_length(int64_t inputLength, int32_t mics, double spacing, double directionDeg,
                                           int32_t rate) {
    return kestrivox::host::OutputLength(inputLength, mics, spacing, directionDeg, rate);
}
