/*
 * Builds a list of host operations from a seed and replays it on an instance. All random choices
 * are made while the script is built, including a signal seed for each step, so replaying it on
 * several instances gives them the same settings and input. The player folds the output of each
 * Process step into one running digest and records it in a trail, which callers compare between
 * replays. The host must be loaded before the first step, and digests are comparable only when the
 * steps run in the same order.
 */
#include "tools/validate/operation_script.h"

#include <bit>

#include "tools/validate/rng.h"
#include "tools/validate/stream_session.h"

namespace kestrivox::validate {

// The result depends only on the two arguments. It holds six set-up steps and then one Process
// step per call, each followed by a setting change in about 17 of 100 cases.
Script MakeScript(uint64_t seed, int32_t calls) {
    Rng rng(seed);
    Script script;
    const int32_t frameChoices[] = {1, 64, 255, 1024, 1500, 2048};
    const int32_t rateChoices[] = {44100, 48000, 96000};
    script.settings = HostSettings{rng.Pick(frameChoices), rng.Pick(rateChoices)};
    // Each step takes a signal seed, though only Process reads it.
    auto add = [&](ScriptStep::Kind kind, int32_t number, double value) {
        script.steps.push_back(ScriptStep{kind, number, value, rng.Next()});
    };
    add(ScriptStep::MicCount, rng.Between(1, 9), 0.0);
    add(ScriptStep::Direction, 0, rng.Uniform(-90.0, 90.0));
    add(ScriptStep::Spacing, 0, rng.Uniform(0.0, 0.2));
    add(ScriptStep::Layout, static_cast<int32_t>(rng.Below(2)), 0.0);
    add(ScriptStep::Speed, static_cast<int32_t>(rng.Below(4)), 0.0);
    add(ScriptStep::Reset, 0, 0.0);
    for (int32_t call = 0; call < calls; ++call) {
        add(ScriptStep::Process, rng.Chance(0.7) ? script.settings.frameSize : rng.Pick(frameChoices), 0.0);
        // One draw against rising limits: 0.10 is past 0.08 but below 0.11, so it changes the
        // spacing. From 0.17 up nothing changes.
        const double change = rng.Unit();
        if (change < 0.04)
            add(ScriptStep::MicCount, rng.Between(1, 12), 0.0);
        else if (change < 0.08)
            add(ScriptStep::Direction, 0, rng.Uniform(-90.0, 90.0));
        else if (change < 0.11)
            add(ScriptStep::Spacing, 0, rng.Uniform(0.0, 0.3));
        else if (change < 0.13)
            add(ScriptStep::Layout, static_cast<int32_t>(rng.Below(2)), 0.0);
        else if (change < 0.15)
            add(ScriptStep::Speed, static_cast<int32_t>(rng.Below(4)), 0.0);
        else if (change < 0.16)
            add(ScriptStep::Reset, 0, 0.0);
        else if (change < 0.17)
            add(ScriptStep::SampleRate, rng.Pick(rateChoices), 0.0);
    }
    return script;
}

// Stops at the first failing step, leaving its message in error() and the digest as it was before
// that step.
bool ScriptPlayer::RunAll(const Script& script) {
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        if (!Run(script, i)) return false;
    }
    return true;
}

// Only a Process step can return false; the setters' results are not examined. The index must be
// below the number of steps, as it is not checked.
bool ScriptPlayer::Run(const Script& script, std::size_t index) {
    const ScriptStep& step = script.steps[index];
    QZEffect* effect = host_.effect();
    ++operations_;
    switch (step.kind) {
        case ScriptStep::Process: {
            // A new generator from the stored seed gives this step the same signal on every
            // replay, whatever ran before it.
            Rng rng(step.signalSeed);
            FillSignal(rng, input_, step.number);
            const int32_t result = host_.Process(input_.data(), step.number);
            if (result != 1) {
                error_ = "Process returned " + std::to_string(result);
                return false;
            }
            // Looked at before hashing, so a call that wrote outside its buffers adds nothing to
            // the digest or trail.
            error_ = host_.BufferViolations();
            if (!error_.empty()) return false;
            for (int32_t pin = 0; pin < host_.outputPinCount(); ++pin) {
                for (double v : host_.Output(pin)) {
                    // Works on the bits, so 0.0 and -0.0 count as different. Multiplying by an odd
                    // number modulo 2^64 loses nothing, so a single differing sample always
                    // changes the final digest.
                    digest_ = (digest_ ^ std::bit_cast<uint64_t>(v)) * 0x100000001B3ull;
                }
            }
            // The digest is not restarted between calls, so entry n covers the outputs of calls 1
            // to n.
            trail_.push_back(digest_);
            return true;
        }
        case ScriptStep::MicCount: effect->SetProperty(0, &step.number, 0); return true;
        case ScriptStep::Direction: effect->SetProperty(1, &step.value, 0); return true;
        case ScriptStep::Spacing: effect->SetProperty(3, &step.value, 0); return true;
        case ScriptStep::Layout: {
            // This property is passed as a single byte, so the 32-bit number is copied into one
            // first; the others point straight into the step.
            const uint8_t layout = static_cast<uint8_t>(step.number);
            effect->SetProperty(2, &layout, 0);
            return true;
        }
        case ScriptStep::Speed: effect->SetProperty(5, &step.number, 0); return true;
        case ScriptStep::Reset: effect->Reset(); return true;
        case ScriptStep::SampleRate: host_.ChangeSampleRate(step.number); return true;
    }
    return true;
}

}  // namespace kestrivox::validate
