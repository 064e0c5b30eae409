// One effect driven through the validator's host with every setting mirrored
// in the reference model: each operation is checked against what the effect
// reports (GetProperty, the pin table, message 29), and each Process call
// against the buffers' guards and the model's output.
#ifndef KESTRIVOX_TOOLS_VALIDATE_STREAM_SESSION_H
#define KESTRIVOX_TOOLS_VALIDATE_STREAM_SESSION_H

#include <cstdint>
#include <span>
#include <vector>

#include "reference/stream_model.h"
#include "tools/validate/bare_host.h"
#include "tools/validate/check_context.h"
#include "tools/validate/rng.h"
#include "tools/validate/sweep_model.h"

namespace kestrivox::validate {

// The model of the signal is the reference library's.
using reference::BlockLength;
using reference::DesignTaps;
using reference::FilterSettings;
using reference::FilterTaps;
using reference::FilterTapsLd;
using reference::NyquistPhase;
using reference::StreamModel;
using reference::TransformLength;

// The effect's settings as the model expects them (clamped).
struct EffectSettings {
    int32_t micCount = 4;
    double directionDeg = 0.0;
    double spacing = 0.01;
    uint8_t layout = 0;  // 1 Serial, 0 Parallel
    int32_t speed = 0;
};

class Session {
public:
    Session(CheckContext& context, const host::ModuleLibrary& module, uint64_t seed);

    // Loads the effect and, unless `reset` is false, calls Reset. False (with
    // the failure recorded) when LoadEffect returns null.
    bool Start(HostSettings settings, bool reset = true);

    // Start with the allocation probe armed around LoadEffect: allocation
    // `failAt` (and, with `failAfter`, every later one) fails. Adds what
    // LoadEffect left allocated to `outstanding` and the failures to `injected`.
    // False when LoadEffect returned null (nothing recorded as a failure).
    bool StartInjected(HostSettings settings, uint64_t failAt, bool failAfter, int64_t& outstanding,
                       uint64_t& injected);
    // Unloads under the probe; returns allocations made minus frees during it.
    int64_t UnloadCounted();
    // The effect now has `count` microphones by its own account (after a
    // change that may have failed): the model follows, the pins are checked.
    void AdoptMicCount(int32_t count);

    // Counts every allocation and free the effect makes inside the session's
    // calls into it (the host's own buffers are made outside those calls).
    void CountEffectAllocations(bool on) { counting_ = on; }
    // Allocations the effect made minus those it freed, over the counted calls.
    int64_t effectOutstanding() const { return effectOutstanding_; }

    BareHost& host() { return host_; }
    StreamModel& model() { return model_; }
    const EffectSettings& settings() const { return settings_; }
    Rng& rng() { return rng_; }

    // ---- the effect's operations, mirrored and checked ----
    void SetMicCount(int32_t count);
    void SetDirection(double degrees);
    void SetSpacing(double metres);
    void SetLayout(uint8_t layout);
    void SetSpeed(int32_t speed);
    void Reset();
    void ChangeFrameSize(int32_t frames, int32_t flag = 1);
    void ChangeSampleRate(int32_t rate, int32_t flag = 1);

    // ---- processing ----
    // How many samples per microphone and call are compared with the model
    // (0: every one), and which microphones (at most this many: 0, 1, the
    // middle and the last).
    void SetComparisonBudget(int32_t samplesPerCall, int32_t micsCompared) {
        samplesPerCall_ = samplesPerCall;
        micsCompared_ = micsCompared;
    }
    // Compares only every `stride`-th Process call with the model (tiny frames
    // make many calls; the guards and finiteness are checked on every one).
    void SetComparisonStride(int32_t stride) { stride_ = stride < 1 ? 1 : stride; }
    // Hands Process null output pins at random with this probability per call.
    void SetNullPinChance(double chance) { nullChance_ = chance; }
    // Fails on subnormal outputs (counted either way).
    void ForbidSubnormals(bool forbid) { forbidSubnormals_ = forbid; }
    // Skips the model comparison (the guards and finiteness are still checked).
    void CompareWithModel(bool compare) { compare_ = compare; }

    // One Process call of `frames` samples of `input`, checked.
    void Process(const double* input, int32_t frames);

    // Microphone `mic`'s output in the last call (empty when its pin was null).
    std::span<const double> MicOutput(int32_t mic) const;
    // Stream position (since Reset) of the first sample of the last call.
    int64_t lastCallStart() const { return lastCallStart_; }
    // Largest |error| / tolerance seen so far, and outputs counted.
    double worstErrorRatio() const { return worstRatio_; }
    double worstError() const { return worstError_; }
    uint64_t subnormalOutputs() const { return subnormals_; }
    uint64_t nonFiniteOutputs() const { return nonFinite_; }

    // Checks the pin table the messages built against GetPinInfo and the
    // layout the settings call for.
    void CheckPins();

private:
    void CheckProperty(int32_t index, double expected);
    void ExpectChanged(int32_t index, uint32_t before, bool changed);
    void FiltersChanged();
    void ChooseNullPins();
    void CompareOutputs(int32_t frames);
    // Runs `call` (a call into the effect), under the probe when counting.
    template <typename Call>
    void Effect(Call&& call);

    CheckContext& context_;
    BareHost host_;
    StreamModel model_;
    SweepModel sweep_;
    std::vector<int32_t> stepOffsets_;  // the steps due in the current call
    EffectSettings settings_;
    Rng rng_;
    int32_t sampleRate_ = 48000;

    int32_t samplesPerCall_ = 48;
    int32_t micsCompared_ = 3;
    int32_t stride_ = 1;
    uint64_t calls_ = 0;
    double nullChance_ = 0.0;
    bool forbidSubnormals_ = false;
    bool compare_ = true;

    int64_t lastCallStart_ = 0;
    int32_t lastFrames_ = 0;
    double worstRatio_ = 0.0;
    double worstError_ = 0.0;
    uint64_t subnormals_ = 0;
    uint64_t nonFinite_ = 0;
    uint32_t reportedProblems_ = 0;
    bool counting_ = false;
    int64_t effectOutstanding_ = 0;
};

// Input signals for the checks.
// White noise in [-amplitude, amplitude] plus a sine, seeded.
void FillSignal(Rng& rng, std::vector<double>& buffer, int32_t count, double amplitude = 1.0);

}  // namespace kestrivox::validate

#endif  // KESTRIVOX_TOOLS_VALIDATE_STREAM_SESSION_H
