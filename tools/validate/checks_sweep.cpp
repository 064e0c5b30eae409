// The sweep's rate: one step when it starts, then one per cycle of completed
// blocks, at every frame size, so the source turns as fast with 1-sample
// frames as with whole blocks, and no call makes two steps within a cycle.
#include <algorithm>
#include <vector>

#include "reference/stream_model.h"
#include "tools/validate/bare_host.h"
#include "tools/validate/checks.h"
#include "tools/validate/sweep_model.h"

namespace kestrivox::validate {

using reference::BlockLength;

namespace {

// One configuration to measure: frames is both the frame size given at load and the length of
// every Process call, and speed is the value written to property 5.
struct SweepRun {
    int32_t frames;
    int32_t speed;
};

// Used only for messages. Speeds outside 1 to 3 give "?", and the runs below use none of those.
const char* SpeedName(int32_t speed) {
    switch (speed) {
        case 1: return "Slow";
        case 2: return "Medium";
        case 3: return "Fast";
        default: return "?";
    }
}

}  // namespace

// Feeds silence to a BareHost and counts MsgDirectionBegin messages as sweep steps. Each run is
// judged three ways: steps within one call, steps over the whole run, and the direction the effect
// reports at the end.
void CheckSweepRate(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    std::vector<SweepRun> runs;
    // These are 11 Fast runs, and 3 Medium ones follow; level 3 and above adds 3 Slow runs and one
    // Fast run with frames of 2^20 samples, 18 in all.
    for (int32_t frames : {1, 7, 256, 333, 1000, 1024, 1025, 2048, 3000, 4096, 65536}) runs.push_back({frames, 3});
    for (int32_t frames : {1, 333, 2048}) runs.push_back({frames, 2});
    if (context.level() >= 3) {
        for (int32_t frames : {1, 509, 4096}) runs.push_back({frames, 1});
        runs.push_back({1 << 20, 3});
    }
    // Blocks per run: several cycles even at Slow (25 blocks per step).
    const int64_t blocks = context.Scaled(32, 160);
    std::vector<double> input;
    uint64_t totalSteps = 0;
    int32_t longest = 0;
    for (const SweepRun& run : runs) longest = std::max(longest, run.frames);
    for (const SweepRun& run : runs) {
        const double period = BlocksPerStep(run.speed, 0.0);
        // One call at least; a frame longer than the run is one call of its size.
        const int64_t samples = std::max<int64_t>(blocks * reference::BlockLength, run.frames);
        // Every call of the run reads this same buffer, so it needs exactly one frame of zeros.
        input.assign(static_cast<std::size_t>(run.frames), 0.0);
        BareHost host(*module);
        context.Step("LoadEffect (frame size %d)", run.frames);
        if (!host.Load(HostSettings{run.frames, 48000})) {
            context.Fail("LoadEffect returned null");
            return;
        }
        ++context.figures().instancesLoaded;
        QZEffect* effect = host.effect();
        const int32_t mics = 1;
        effect->SetProperty(0, &mics, 0);
        const double start = -90.0;
        // The sweep has to begin from a known direction, since the expected end position is
        // computed from this same start value.
        effect->SetProperty(1, &start, 0);
        effect->SetProperty(5, &run.speed, 0);
        effect->Reset();
        context.figures().operations += 4;

        // Read after the property writes and the Reset, so that messages sent during set-up do not
        // count as steps of the run.
        const uint32_t stepsBefore = host.messages().byCode[MsgDirectionBegin];
        int64_t done = 0;
        // The last call may pass the target when the frame size does not divide it. The checks
        // after the loop therefore use done, the samples really processed, and not samples.
        for (int64_t call = 0; done < samples && !context.failed(); ++call) {
            context.Step("Process(%d frames) at %s, stream position %lld", run.frames, SpeedName(run.speed),
                         static_cast<long long>(done));
            const uint32_t before = host.messages().byCode[MsgDirectionBegin];
            host.Process(input.data(), run.frames);
            ++context.figures().operations;
            ++context.figures().processCalls;
            const uint32_t steps = host.messages().byCode[MsgDirectionBegin] - before;
            // Subtracting the block index before the call from the one after it counts the block
            // ends crossed. For frames shorter than a block this is 0 or 1, depending on the
            // stream position.
            const int64_t completed = (done + run.frames) / reference::BlockLength - done / reference::BlockLength;
            done += run.frames;
            // A call that completes fewer blocks than one cycle may make one step at most. Longer
            // calls can span several cycles, so only the total below limits them.
            if (static_cast<double>(completed) < period && steps > 1) {
                context.Fail(
                    "a call of %d frames completing %lld blocks made %u sweep steps at %s (one per %g "
                    "blocks)",
                    run.frames, static_cast<long long>(completed), steps, SpeedName(run.speed), period);
            }
        }
        if (context.failed()) return;
        // The step for a cycle that ends with the last call is owed to the next one.
        const int64_t cycles = static_cast<int64_t>(static_cast<double>((done - 1) / reference::BlockLength) / period);
        const uint32_t steps = host.messages().byCode[MsgDirectionBegin] - stepsBefore;
        // With a period of 5, a run of exactly 160 blocks has its last sample in block index 159;
        // 159 / 5 truncates to 31 cycles, so 32 steps are expected. Without the subtraction of 1
        // above it would be 33, counting a step that only the next call would make.
        if (steps != static_cast<uint64_t>(1 + cycles)) {
            context.Fail(
                "%lld samples in %d-sample frames at %s made %u sweep steps; one at the start and one per "
                "%g completed blocks make %lld",
                static_cast<long long>(done), run.frames, SpeedName(run.speed), steps, period,
                static_cast<long long>(1 + cycles));
            return;
        }
        double expected = start;
        // Repeats the model's step once per counted message, so the check covers where the steps
        // went as well as how many there were.
        for (uint32_t s = 0; s < steps; ++s) expected = SweepTarget(expected);
        double direction = 0.0;
        effect->GetProperty(1, &direction);
        // The comparison is exact, with no tolerance, and a NaN direction fails it too.
        if (!(direction == expected)) {
            context.Fail("after %u sweep steps from %g the direction is %.17g, expected %g", steps, start, direction,
                         expected);
            return;
        }
        totalSteps += steps;
    }
    // The ", Slow" part repeats the level test that adds the Slow runs above; the two must stay
    // the same.
    context.Summary("%zu runs of %lld blocks (frames of 1 to %d samples, Fast, Medium%s): %llu steps, each on time",
                    runs.size(), static_cast<long long>(blocks), longest, context.level() >= 3 ? ", Slow" : "",
                    static_cast<unsigned long long>(totalSteps));
}

}  // namespace kestrivox::validate
