// The stream against the reference model: every awkward frame size, and
// seeded random sequences of operations interleaved with Process.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/validate/checks.h"
#include "tools/validate/stream_session.h"

namespace kestrivox::validate {

namespace {

// Frames whose product with the pin count stays within what the host holds.
int32_t AffordableFrames(int32_t frames, int32_t mics) {
    // A frame count is halved until frames times (mics + 1) fits within 2^23 = 8388608; the
    // product is taken in 64 bits so it cannot overflow on the way.
    const int64_t limit = int64_t{1} << 23;
    while (frames > 1 && static_cast<int64_t>(frames) * (mics + 1) > limit) frames /= 2;
    // With 65536 frames and 500 microphones the products are 32833536, 16416768 and then 8208384,
    // so 16384 frames come back. Halving stops at 1, and a count of 0 passes through unchanged,
    // because Process with no frames is one of the cases to try.
    return frames;
}

}  // namespace

// Runs a new Session for each pair of layout and frame size, with the same settings otherwise, and
// keeps the worst error over all of them. The first failure returns at once, without a summary.
void CheckFrameSizes(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    // The summary text states 18 frame sizes and two layouts as plain words, so it has to change
    // together with this array and the layout loop.
    const int32_t sizes[] = {1, 2, 3, 5, 7, 13, 31, 127, 251, 509, 1021, 1023, 1024, 1025, 2039, 3000, 4096, 65536};
    const int32_t budget = static_cast<int32_t>(context.Scaled(24, 0));
    const int64_t samplesPerRun = context.Scaled(2 * 1024, 24 * 1024);
    std::vector<double> input;
    int runs = 0;
    double worst = 0.0;
    for (uint8_t layout : {uint8_t{0}, uint8_t{1}}) {
        for (int32_t frames : sizes) {
            // Below level 3 the 65536-frame size runs with layout 0 only, which makes 35 runs
            // instead of 36.
            if (frames > 4096 && layout == 1 && context.level() < 3) continue;  // level 1 stays short
            // Twice the frame count plus the layout gives every pair its own seed: 1 frame uses
            // offsets 2 and 3, 2 frames use 4 and 5.
            Session session(context, *module, context.seed() + static_cast<uint64_t>(frames) * 2 + layout);
            if (!session.Start(HostSettings{frames, 48000})) return;
            // A budget under 256, including 0, is raised to 256 for the 65536-frame runs.
            session.SetComparisonBudget(frames > 4096 ? std::max(budget, 256) : budget, 2);
            // Integer division makes the stride shrink as frames grow: 1 frame gives 64, 7 give 9,
            // and anything above 64 gives 0, which the maximum turns into 1.
            if (context.level() < 3) session.SetComparisonStride(std::max(1, 64 / frames));
            session.SetNullPinChance(0.3);
            session.SetMicCount(6);
            session.SetLayout(layout);
            session.SetSpacing(0.045);
            session.SetDirection(-37.25);
            // The sweep steps every 5 blocks at every frame size; the session
            // places each step's filters at its block.
            session.SetSpeed(3);
            // Small frames get as many calls as the sample target needs, large ones a fixed
            // minimum. With a target of 2048 samples, 1-sample frames take 2048 calls, while
            // 3000-sample frames divide to 0 and fall back to the minimum of 2 or 3.
            const int64_t calls = std::max<int64_t>(context.level() < 3 ? 2 : 3, samplesPerRun / frames);
            for (int64_t call = 0; call < calls && !context.failed(); ++call) {
                FillSignal(session.rng(), input, frames);
                session.Process(input.data(), frames);
            }
            worst = std::max(worst, session.worstError());
            ++runs;
            if (context.failed()) return;
        }
    }
    context.Summary(
        "%d runs (18 frame sizes, two layouts, sweep on, random null pins); worst error %.2g of the "
        "input peak",
        runs, worst);
}

// Drives one Session per sequence through randomly drawn operations, more than half of them
// Process. Operations, arguments and signals are drawn from the session's own generator, so the
// sequence's seed is what identifies a failing run.
void CheckRandomSequences(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    const int64_t sequences = context.Scaled(3, 100);
    const int64_t steps = context.Scaled(50, 300);
    const int32_t budget = static_cast<int32_t>(context.Scaled(16, 64));
    const int32_t frameChoices[] = {0, 1, 2, 3, 7, 17, 61, 127, 256, 509, 1021, 1023, 1024, 1025, 2048, 3001, 4096};
    const int32_t countChoices[] = {1, 2, 3, 4, 5, 8, 13, 16};
    const int32_t rateChoices[] = {8000, 22050, 44100, 48000, 96000, 192000, 768000, 1, 0};
    std::vector<double> input;
    uint64_t operations = 0;
    double worst = 0.0;
    Rng seeds(context.seed() ^ 0x5EC0);
    for (int64_t sequence = 0; sequence < sequences && !context.failed(); ++sequence) {
        const uint64_t seed = seeds.Fork();
        Session session(context, *module, seed);
        Rng& rng = session.rng();
        // Adding 1 keeps the frame size at load between 1 and 4097, while the 0 in the same list
        // still reaches Process and ChangeFrameSize below.
        if (!session.Start(HostSettings{rng.Pick(frameChoices) + 1, rng.Pick(rateChoices)}, rng.Chance(0.9))) return;
        session.SetComparisonBudget(budget, 4);
        session.SetNullPinChance(0.25);
        for (int64_t step = 0; step < steps && !context.failed(); ++step) {
            // One draw selects the operation by cumulative thresholds, so each share is the gap
            // between neighbours: 0.55 for Process, then 0.08 for direction, 0.06 for spacing, and
            // so on to the last 0.05. Moving one threshold changes the shares on both sides of it.
            const double choice = rng.Unit();
            const EffectSettings& now = session.settings();
            if (choice < 0.55) {
                int32_t frames = rng.Chance(0.6) ? session.host().frameSize() : rng.Pick(frameChoices);
                // The later draws overwrite the earlier ones, so a 65536 set here survives only if
                // the next line does not replace it.
                if (rng.Chance(0.02)) frames = 65536;
                if (rng.Chance(0.05)) frames = rng.Between(1, 5000);
                // The limit depends on the current microphone count, so it must be applied last,
                // after the frame count is final.
                frames = AffordableFrames(std::max(frames, 0), now.micCount);
                FillSignal(rng, input, frames, rng.Chance(0.1) ? 1e-3 : 1.0);
                session.Process(input.data(), frames);
            } else if (choice < 0.63) {
                session.SetDirection(rng.Chance(0.3) ? static_cast<double>(rng.Between(-95, 95))
                                                     : rng.Uniform(-95.0, 95.0));
            } else if (choice < 0.69) {
                session.SetSpacing(rng.Chance(0.1) ? rng.Uniform(0.0, 100.0) : rng.Uniform(-0.01, 0.3));
            } else if (choice < 0.74) {
                session.SetMicCount(rng.Chance(0.05) ? rng.Pick({64, 500, 0, 501}) : rng.Pick(countChoices));
            } else if (choice < 0.78) {
                // Always moves to the other layout, so this operation is never a repeat of the
                // current setting.
                session.SetLayout(now.layout == 1 ? 0 : 1);
            } else if (choice < 0.82) {
                session.SetSpeed(rng.Between(0, 3));
            } else if (choice < 0.85) {
                session.Reset();
            } else if (choice < 0.91) {
                session.ChangeFrameSize(rng.Chance(0.8) ? rng.Pick(frameChoices) : rng.Between(1, 9000),
                                        rng.Chance(0.9) ? 1 : rng.Pick({0, 2}));
            } else if (choice < 0.95) {
                session.ChangeSampleRate(rng.Pick(rateChoices), rng.Chance(0.9) ? 1 : 0);
            } else {
                // Out-of-range values: clamped, never refused.
                session.SetDirection(rng.Chance(0.5) ? 1e300 : -1e300);
                ++context.figures().hostileInputs;
            }
            ++operations;
        }
        worst = std::max(worst, session.worstError());
        // The step loop has already stopped at the failing operation. This message adds the
        // 1-based sequence number and both seeds: the sequence's own, and the one to pass to
        // --seed to draw the same sequences again.
        if (context.failed()) {
            context.Fail("sequence %lld of %lld failed; its seed %llu (from --seed %llu)",
                         static_cast<long long>(sequence + 1), static_cast<long long>(sequences),
                         static_cast<unsigned long long>(seed), static_cast<unsigned long long>(context.seed()));
        }
    }
    context.Summary("%lld sequences, %llu operations, %llu output samples compared; worst error %.2g of the input peak",
                    static_cast<long long>(sequences), static_cast<unsigned long long>(operations),
                    static_cast<unsigned long long>(context.figures().samplesCompared), worst);
}

}  // namespace kestrivox::validate
