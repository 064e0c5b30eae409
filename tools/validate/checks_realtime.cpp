// The audio path: Process under the host's allocation probe, with frames of
// every size, both layouts, null pins and the sweep redesigning every filter
// inside the call.
#include <algorithm>
#include <vector>

#include "host/allocation_probe.h"
#include "tools/validate/bare_host.h"
#include "tools/validate/checks.h"
#include "tools/validate/probe_support.h"
#include "tools/validate/rng.h"
#include "tools/validate/stream_session.h"

namespace kestrivox::validate {

// Builds a fresh host for each combination of layout, microphone count and frame count, and wraps
// the probe around ProcessPrepared alone, so that loading, property changes and failure messages
// are not counted. It stops at the first allocation, lock call or buffer violation.
void CheckRealtimeProcess(CheckContext& context) {
    // With the probe inactive, the counts would prove nothing, so the check reports itself as not
    // measured instead of passing.
    if (!host::ProbeCountsHere()) {
        context.Summary("not measured: the allocation probe is inactive here (a sanitizer or valgrind owns malloc)");
        return;
    }
    auto module = context.OpenModule();
    if (module == nullptr) return;
    Rng rng(context.seed() ^ 0xA110C);
    const int32_t frameChoices[] = {0, 1, 7, 1023, 1024, 1025, 4096, 65536};
    const int32_t micChoices[] = {4, 500};
    uint64_t calls = 0;
    uint64_t steps = 0;
    std::vector<double> input;
    for (uint8_t layout : {uint8_t{0}, uint8_t{1}}) {
        for (int32_t mics : micChoices) {
            // With 500 microphones only 1023, 1024, 1025 and 4096 frames are run; 0, 1, 7 and
            // 65536 run with 4 microphones only.
            for (int32_t frames : frameChoices) {
                // 500 microphones make every sweep step redesign 500 filters; a few calls show it.
                if (mics == 500 && (frames < 1023 || frames > 4096)) continue;
                BareHost host(*module);
                context.Step("LoadEffect");
                if (!host.Load(HostSettings{frames, 48000})) {
                    context.Fail("LoadEffect returned null");
                    return;
                }
                ++context.figures().instancesLoaded;
                QZEffect* effect = host.effect();
                effect->SetProperty(0, &mics, 0);
                effect->SetProperty(2, &layout, 0);
                const double direction = 89.0;
                effect->SetProperty(1, &direction, 0);
                const double spacing = 0.02;
                effect->SetProperty(3, &spacing, 0);
                const int32_t fast = 3;
                effect->SetProperty(5, &fast, 0);  // the next Process call steps at once
                effect->Reset();
                // Five SetProperty calls and one Reset; keep the number in step with the calls
                // above.
                context.figures().operations += 6;
                // Pins are prepared out here so that the measured scope holds nothing but
                // ProcessPrepared.
                host.PreparePins(frames);
                FillSignal(rng, input, frames);
                // Enough calls for a few blocks and sweep steps (the first call steps at once).
                const int64_t blocks = context.Scaled(6, 12) * (mics == 500 ? 1 : 2);
                // The division gives small frames many calls and the clamp bounds both ends. If
                // Scaled gives 6 and 200 with 4 microphones, blocks is 12: 1024 frames get 12
                // calls, 1 frame is cut from 12288 to 200, and 65536 frames are raised from 0 to
                // 4. The inner max keeps a frame count of 0 from dividing by zero.
                const int64_t count =
                    std::clamp<int64_t>(blocks * 1024 / std::max(frames, 1), 4, context.Scaled(200, 1200));
                for (int64_t call = 0; call < count; ++call) {
                    host.ClearOutputNulls();
                    // Calls 2, 5, 8 and so on lose one pin, chosen in rotation by the call index.
                    // Even the minimum of four calls includes one of them.
                    if (call % 3 == 2) host.SetOutputNull(static_cast<int32_t>(call % host.outputPinCount()), true);
                    host.LoadInput(input.data(), frames);
                    // A change in this count across the call is how a sweep step inside it is
                    // recognised.
                    const uint32_t before = host.messages().byCode[MsgDirectionBegin];
                    context.Step("Process(%d frames), %d microphones, %s, call %lld", frames, mics,
                                 layout == 1 ? "Serial" : "Parallel", static_cast<long long>(call + 1));
                    // Declared outside the scope so that the counts outlive it; they are read
                    // before the scope closes.
                    host::ProbeCounts counts;
                    {
                        host::ProbeScope scope;
                        host.ProcessPrepared();
                        counts = scope.counts();
                    }
                    ++calls;
                    ++context.figures().operations;
                    ++context.figures().processCalls;
                    const bool stepped = host.messages().byCode[MsgDirectionBegin] != before;
                    steps += stepped ? 1 : 0;
                    if (counts.allocations != 0 || counts.locks != 0) {
                        context.Fail(
                            "Process(%d frames, %d microphones, %s%s) made %llu allocations (%llu bytes) "
                            "and %llu lock calls",
                            frames, mics, layout == 1 ? "Serial" : "Parallel", stepped ? ", with a sweep step" : "",
                            static_cast<unsigned long long>(counts.allocations),
                            static_cast<unsigned long long>(counts.bytes),
                            static_cast<unsigned long long>(counts.locks));
                        return;
                    }
                    const std::string violation = host.BufferViolations();
                    if (!violation.empty()) {
                        context.Fail("%s", violation.c_str());
                        return;
                    }
                }
            }
        }
    }
    // Without a single step, the run would have measured only calls that redesign no filters, and
    // the summary would claim too much.
    if (steps == 0) context.Fail("no sweep step happened inside a measured Process call");
    context.Summary("%llu Process calls measured, %llu of them with a sweep step: no allocation, no lock",
                    static_cast<unsigned long long>(calls), static_cast<unsigned long long>(steps));
}

}  // namespace kestrivox::validate
