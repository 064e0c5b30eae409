// The sample buffers a host hands to Process: one buffer per output pin, the
// PinData records and the two pointer arrays, all made before the call.
#ifndef KESTRIVOX_HOST_PIN_BUFFERS_H
#define KESTRIVOX_HOST_PIN_BUFFERS_H

#include <cstdint>
#include <span>
#include <vector>

#include "module/host/qz_effect.h"

namespace kestrivox::host {

class PinBuffers {
public:
    // One buffer of max(valueCount, 1) doubles per output pin. Keeps the
    // existing storage when the sizes are unchanged. [allocates]
    void Configure(const std::vector<PinInfo>& outputPins);

    // Input pin 0 points at the caller's samples for the next call. [no allocation]
    void SetInput(const double* samples);

    // A nulled output pin is handed to Process with data = null. The choice
    // survives Configure. [allocates only when `pin` is beyond every earlier choice]
    void SetOutputNull(int32_t pin, bool null);
    bool IsOutputNull(int32_t pin) const;

    PinData** inputs() { return inputPointers_; }
    PinData** outputs() { return outputPointers_.data(); }
    int32_t outputCount() const { return static_cast<int32_t>(storage_.size()); }

    // A pin's buffer (empty for a pin that does not exist).
    std::span<const double> Output(int32_t pin) const;
    std::span<double> MutableOutput(int32_t pin);

private:
    void Relink();

    PinData inputData_{nullptr};
    PinData* inputPointers_[1] = {&inputData_};
    std::vector<std::vector<double>> storage_;
    std::vector<PinData> outputData_;
    std::vector<PinData*> outputPointers_;
    std::vector<uint8_t> nulled_;
};

}  // namespace kestrivox::host

#endif  // KESTRIVOX_HOST_PIN_BUFFERS_H
