// The sample buffers a host hands to Process: one buffer per output pin, the
// PinData records and the two pointer arrays, all made before the call.
//
// Plain buffers (the default) hand the caller's input straight to the effect.
// Guarded buffers, for a host that checks the effect, put a canary zone of
// GuardValues before and after every buffer, copy the input into a guarded
// buffer of their own and compare every byte of it after the call, pre-set
// every output value to a marker so that unwritten samples show, and end the
// output pointer array with one more pin whose data is null.
#ifndef KESTRIVOX_HOST_PIN_BUFFERS_H
#define KESTRIVOX_HOST_PIN_BUFFERS_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "module/host/qz_effect.h"

namespace kestrivox::host {

enum class PinGuard { Plain, Guarded };

inline constexpr int32_t GuardValues = 64;  // canary doubles before and after each guarded buffer

// Marker values of guarded buffers; quiet NaNs with payloads no arithmetic produces.
double GuardMarker();      // the canary zones and the input's unused room
double UnwrittenMarker();  // an output value before Process

class PinBuffers {
public:
    explicit PinBuffers(PinGuard guard = PinGuard::Plain) : guard_(guard) {}
    PinGuard guard() const { return guard_; }

    // One buffer per output pin of its valueCount values (plain: at least 1).
    // Keeps the existing storage when the sizes are unchanged. [allocates]
    void Configure(const std::vector<PinInfo>& outputPins);
    // The same with the values per pin given; `inputValues` is the room of the
    // guarded input buffer (plain buffers have none). [allocates]
    void Configure(std::span<const int32_t> valuesPerPin, int32_t inputValues);

    // Plain: input pin 0 points at the caller's samples for the next call. [no allocation]
    void SetInput(const double* samples);
    // Guarded: copies up to the room's `count` samples into the guarded input,
    // keeps a copy of all of it, and marks every output value unwritten. [no allocation]
    void LoadInput(const double* samples, int32_t count);
    // Guarded, after a Process call: a write past a buffer, a written input, a
    // written null pin or an unwritten value of a non-null pin, in words; "" when clean.
    std::string Violations() const;

    // A nulled output pin is handed to Process with data = null. The choice
    // survives Configure. [allocates only when `pin` is beyond every earlier choice]
    void SetOutputNull(int32_t pin, bool null);
    void ClearOutputNulls();
    bool IsOutputNull(int32_t pin) const;

    PinData** inputs() { return inputPointers_; }
    PinData** outputs() { return outputPointers_.data(); }
    int32_t outputCount() const { return static_cast<int32_t>(storage_.size()); }

    // A pin's values (empty for a pin that does not exist), without the guards.
    std::span<const double> Output(int32_t pin) const;
    std::span<double> MutableOutput(int32_t pin);

private:
    template <class ValuesOf>
    void Size(std::size_t count, ValuesOf valuesOf, int32_t inputValues);
    void Relink();
    int32_t Lead() const { return guard_ == PinGuard::Guarded ? GuardValues : 0; }

    PinGuard guard_;
    PinData inputData_{nullptr};
    PinData* inputPointers_[1] = {&inputData_};
    std::vector<std::vector<double>> storage_;
    std::vector<int32_t> values_;  // values per pin, without the guards
    std::vector<PinData> outputData_;
    std::vector<PinData*> outputPointers_;
    std::vector<uint8_t> nulled_;
    // Guarded only: the input buffer with its guards, and its copy before the call.
    std::vector<double> input_;
    std::vector<double> inputCopy_;
    int32_t inputValues_ = 0;
};

}  // namespace kestrivox::host

#endif  // KESTRIVOX_HOST_PIN_BUFFERS_H
