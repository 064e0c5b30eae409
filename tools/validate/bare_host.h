// The validator's host: answers an effect's messages without allocating or
// locking (so that the allocation probe sees only the effect; the host
// library's registry routes them and its tally counts and checks them), keeps the
// output pin table the messages describe, and hands Process guarded buffers:
// a canary zone before and after every pin, output values pre-set to a marker
// so that unwritten samples show, and an input whose every byte is compared
// after the call.
#ifndef KESTRIVOX_TOOLS_VALIDATE_BARE_HOST_H
#define KESTRIVOX_TOOLS_VALIDATE_BARE_HOST_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/message_tally.h"
#include "host/module_library.h"
#include "host/pin_buffers.h"
#include "module/host/qz_effect.h"

namespace kestrivox::validate {

inline constexpr int32_t MaxHostPins = 1024;  // output pins the host keeps a record for
inline constexpr int32_t PropertyCount = 6;

struct HostSettings {
    int32_t frameSize = 1024;
    int32_t sampleRate = 48000;
};

using host::MessageCounts;

class BareHost {
public:
    BareHost(LoadEffectFn load, UnLoadEffectFn unload);
    explicit BareHost(const host::ModuleLibrary& module);
    ~BareHost();  // unloads the effect
    BareHost(const BareHost&) = delete;
    BareHost& operator=(const BareHost&) = delete;

    // ---- life of the effect ----
    // LoadEffect with this host's callback; then reads the output pins through
    // GetPinInfo. False when LoadEffect returned null.
    bool Load(HostSettings settings, int32_t param1 = 0, int32_t param2 = 0);
    void Unload();
    QZEffect* effect() const { return effect_; }
    UnLoadEffectFn unloadFunction() const { return unload_; }

    // The host's settings (answers to message 11); the Change calls also tell the effect.
    int32_t frameSize() const { return settings_.frameSize; }
    int32_t sampleRate() const { return settings_.sampleRate; }
    void ChangeFrameSize(int32_t frames, int32_t flag = 1);
    void ChangeSampleRate(int32_t rate, int32_t flag = 1);

    // ---- messages ----
    const MessageCounts& messages() const { return tally_.counts(); }
    void ClearMessages() { tally_.ClearCounts(); }
    // Messages that broke the host's rules (unknown code, pin out of range,
    // 132 without 131, ...): how many, and the first one in words.
    uint32_t problemCount() const { return tally_.problemCount(); }
    const char* firstProblem() const { return tally_.firstProblem(); }
    void ClearProblems() { tally_.ClearProblems(); }
    bool insideDirectionChange() const { return tally_.insideDirectionChange(); }

    // ---- output pins as the messages and GetPinInfo describe them ----
    int32_t outputPinCount() const { return pinCount_; }
    const PinInfo& outputPin(int32_t pin) const { return pins_[static_cast<std::size_t>(pin)]; }
    // Rebuilds the table from GetPinInfo (pins 0, 1, ... until one is not written).
    void QueryOutputPins();
    // Compares the table the messages built with GetPinInfo's answers; "" when they agree.
    std::string PinTableMismatch();

    // ---- processing ----
    // Makes the guarded buffers for the current pin table and `frames`. [allocates]
    void PreparePins(int32_t frames);
    // Pins handed to Process with data = null (kept across PreparePins).
    void SetOutputNull(int32_t pin, bool null) { buffers_.SetOutputNull(pin, null); }
    void ClearOutputNulls() { buffers_.ClearOutputNulls(); }
    // Copies the input into its guarded buffer and marks every output value. [no allocation]
    void LoadInput(const double* input, int32_t frames);
    // effect->Process on the prepared buffers only. [no allocation]
    int32_t ProcessPrepared();
    // ChangeFrameSize when `frames` differs from the host's frame size, and
    // PreparePins when the buffers do not fit the pin table. [may allocate]
    void EnsurePrepared(int32_t frames);
    // EnsurePrepared, LoadInput, ProcessPrepared. PreparePins when needed (frame count differs from the host's:
    // ChangeFrameSize first), Process; returns Process's result.
    int32_t Process(const double* input, int32_t frames);
    // After a Process call: writes past a buffer, a written input, unwritten
    // outputs on non-null pins. "" when clean.
    std::string BufferViolations() const { return buffers_.Violations(); }

    // A prepared output pin's values (empty when the pin has no buffer).
    std::span<const double> Output(int32_t pin) const { return buffers_.Output(pin); }
    int32_t preparedFrames() const { return preparedFrames_; }
    bool IsOutputNull(int32_t pin) const { return buffers_.IsOutputNull(pin); }

    // The message function every BareHost hands to its effect.
    static int32_t Callback(QZEffect* effect, int32_t code, int32_t a, intptr_t b);

private:
    int32_t Handle(int32_t code, int32_t a, intptr_t b);
    // Values a pin of this record carries in a frame of `frames` samples.
    int32_t ValuesFor(const PinInfo& info, int32_t frames) const;

    LoadEffectFn load_;
    UnLoadEffectFn unload_;
    QZEffect* effect_ = nullptr;
    HostSettings settings_;

    host::MessageTally tally_{PropertyCount};

    int32_t pinCount_ = 0;
    std::array<PinInfo, MaxHostPins> pins_{};

    // Guarded buffers (canaries, unwritten markers, a compared input copy).
    host::PinBuffers buffers_{host::PinGuard::Guarded};
    std::vector<int32_t> preparedValues_;
    int32_t preparedFrames_ = -1;
};

}  // namespace kestrivox::validate

#endif  // KESTRIVOX_TOOLS_VALIDATE_BARE_HOST_H
