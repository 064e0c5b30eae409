#include "host/pin_buffers.h"

#include <algorithm>

namespace kestrivox::host {

void PinBuffers::Configure(const std::vector<PinInfo>& outputPins) {
    storage_.resize(outputPins.size());
    for (std::size_t pin = 0; pin < outputPins.size(); ++pin) {
        std::size_t size = static_cast<std::size_t>(std::max<int32_t>(outputPins[pin].valueCount, 1));
        if (storage_[pin].size() != size) storage_[pin].assign(size, 0.0);
    }
    outputData_.resize(outputPins.size());
    outputPointers_.resize(outputPins.size());
    Relink();
}

void PinBuffers::SetInput(const double* samples) {
    // The effect only reads input pins; PinData has a single non-const pointer.
    inputData_.data = const_cast<double*>(samples);
}

void PinBuffers::SetOutputNull(int32_t pin, bool null) {
    if (pin < 0) return;
    if (static_cast<std::size_t>(pin) >= nulled_.size()) nulled_.resize(static_cast<std::size_t>(pin) + 1, 0);
    nulled_[static_cast<std::size_t>(pin)] = null ? 1 : 0;
    Relink();
}

bool PinBuffers::IsOutputNull(int32_t pin) const {
    return pin >= 0 && static_cast<std::size_t>(pin) < nulled_.size() && nulled_[static_cast<std::size_t>(pin)] != 0;
}

std::span<const double> PinBuffers::Output(int32_t pin) const {
    if (pin < 0 || static_cast<std::size_t>(pin) >= storage_.size()) return {};
    return storage_[static_cast<std::size_t>(pin)];
}

std::span<double> PinBuffers::MutableOutput(int32_t pin) {
    if (pin < 0 || static_cast<std::size_t>(pin) >= storage_.size()) return {};
    return storage_[static_cast<std::size_t>(pin)];
}

void PinBuffers::Relink() {
    for (std::size_t pin = 0; pin < outputData_.size(); ++pin) {
        outputData_[pin].data = IsOutputNull(static_cast<int32_t>(pin)) ? nullptr : storage_[pin].data();
        outputPointers_[pin] = &outputData_[pin];
    }
}

}  // namespace kestrivox::host
