/*
 * Builds the buffers and pointer arrays an effect's Process call works on and, in guarded mode,
 * checks afterwards what the effect touched. Both Configure overloads size the storage through
 * Size, which ends in Relink, the one place that sets the output pointers. A guarded run goes
 * Configure, LoadInput, the effect's call, then Violations, because LoadInput lays down the
 * markers and the input copy that Violations compares. A plain run uses SetInput instead and has
 * nothing to check.
 */
#include "host/pin_buffers.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace kestrivox::host {

namespace {

constexpr uint64_t GuardBits = 0x7FF80000BEEF0A11ull;
constexpr uint64_t UnwrittenBits = 0x7FF80000DEAD0F0Eull;

// Compares bits because the markers are NaNs, and a NaN is never equal to itself under ==.
bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

}  // namespace

double GuardMarker() { return std::bit_cast<double>(GuardBits); }
double UnwrittenMarker() { return std::bit_cast<double>(UnwrittenBits); }

void PinBuffers::Configure(const std::vector<PinInfo>& outputPins) {
    // Passes the current input room along, so sizing from pin records keeps the guarded input's
    // length.
    Size(
        outputPins.size(), [&](std::size_t pin) { return outputPins[pin].valueCount; }, inputValues_);
}

void PinBuffers::Configure(std::span<const int32_t> valuesPerPin, int32_t inputValues) {
    Size(
        valuesPerPin.size(), [&](std::size_t pin) { return valuesPerPin[pin]; }, inputValues);
}

template <class ValuesOf>
void PinBuffers::Size(std::size_t count, ValuesOf valuesOf, int32_t inputValues) {
    storage_.resize(count);
    values_.resize(count);
    for (std::size_t pin = 0; pin < count; ++pin) {
        if (guard_ == PinGuard::Plain) {
            // At least one value, so a plain pin declared with a count of 0 still has an address
            // to hand out.
            values_[pin] = std::max<int32_t>(valuesOf(pin), 1);
            std::size_t size = static_cast<std::size_t>(values_[pin]);
            // Storage of the right size is left alone, which saves an allocation and keeps its
            // samples.
            if (storage_[pin].size() != size) storage_[pin].assign(size, 0.0);
        } else {
            values_[pin] = std::max<int32_t>(valuesOf(pin), 0);
            // A pin of 480 values gets 64 + 480 + 64 = 608 doubles, all canaries until LoadInput
            // marks the middle 480 as unwritten.
            storage_[pin].assign(static_cast<std::size_t>(values_[pin]) + 2 * GuardValues, GuardMarker());
        }
    }
    if (guard_ == PinGuard::Guarded) {
        inputValues_ = std::max<int32_t>(inputValues, 0);
        input_.assign(static_cast<std::size_t>(inputValues_) + 2 * GuardValues, GuardMarker());
        inputCopy_.assign(input_.size(), 0.0);
    }
    // Guarded: one pin more than declared, handed with data = null.
    const std::size_t pointers = count + (guard_ == PinGuard::Guarded ? 1 : 0);
    outputData_.assign(pointers, PinData{nullptr});
    outputPointers_.resize(pointers);
    // The resizing above may have moved the storage and the PinData records, so every pointer to
    // them must be set again.
    Relink();
}

void PinBuffers::SetInput(const double* samples) {
    // The effect only reads input pins; PinData has a single non-const pointer.
    inputData_.data = const_cast<double*>(samples);
}

// For guarded buffers only: the fixed GuardValues offsets assume that the canary zones exist.
void PinBuffers::LoadInput(const double* samples, int32_t count) {
    const int32_t copied = std::min(count, inputValues_);
    double* values = input_.data() + GuardValues;
    if (copied > 0) std::memcpy(values, samples, sizeof(double) * static_cast<std::size_t>(copied));
    // Taken once the samples are in place, and over the guards too, so a write just before or
    // after the input also shows as a difference.
    std::memcpy(inputCopy_.data(), input_.data(), sizeof(double) * input_.size());
    inputData_.data = values;
    for (std::size_t pin = 0; pin < storage_.size(); ++pin)
        std::fill_n(storage_[pin].data() + GuardValues, values_[pin], UnwrittenMarker());
    Relink();
}

std::string PinBuffers::Violations() const {
    if (guard_ != PinGuard::Guarded) return "";
    char line[320];
    if (std::memcmp(inputCopy_.data(), input_.data(), sizeof(double) * input_.size()) != 0) {
        for (std::size_t i = 0; i < input_.size(); ++i) {
            if (!SameBits(inputCopy_[i], input_[i])) {
                // Positions count from the first sample: index 63 of the buffer, the last canary
                // before it, is reported as value -1.
                std::snprintf(line, sizeof line, "the input buffer was written at value %lld of %d",
                              static_cast<long long>(i) - GuardValues, inputValues_);
                return line;
            }
        }
    }
    for (int32_t pin = 0; pin < outputCount(); ++pin) {
        const int32_t values = values_[static_cast<std::size_t>(pin)];
        const double* data = storage_[static_cast<std::size_t>(pin)].data();
        for (int32_t i = 0; i < GuardValues; ++i) {
            // In the front zone i = 0 lies 64 values before the start, and i = 63 lies 1 value
            // before it.
            if (!SameBits(data[i], GuardMarker())) {
                std::snprintf(line, sizeof line, "output pin %d was written %d values before its start", pin,
                              GuardValues - i);
                return line;
            }
            // For a pin of 480 values, i = 0 tests storage index 64 + 480 = 544 and is reported as
            // value 480.
            if (!SameBits(data[GuardValues + values + i], GuardMarker())) {
                std::snprintf(line, sizeof line,
                              "output pin %d was written past its end: value %d of a pin of %d values", pin, values + i,
                              values);
                return line;
            }
        }
        const bool null = IsOutputNull(pin);
        for (int32_t i = 0; i < values; ++i) {
            const bool unwritten = SameBits(data[GuardValues + i], UnwrittenMarker());
            if (null && !unwritten) {
                std::snprintf(line, sizeof line, "output pin %d was handed as null but its buffer was written", pin);
                return line;
            }
            if (!null && unwritten) {
                std::snprintf(line, sizeof line, "output pin %d: value %d of %d was not written", pin, i, values);
                return line;
            }
        }
    }
    return "";
}

void PinBuffers::SetOutputNull(int32_t pin, bool null) {
    if (pin < 0) return;
    // Grows independently of the configured pins, so a pin can be nulled before it exists.
    if (static_cast<std::size_t>(pin) >= nulled_.size()) nulled_.resize(static_cast<std::size_t>(pin) + 1, 0);
    nulled_[static_cast<std::size_t>(pin)] = null ? 1 : 0;
    Relink();
}

void PinBuffers::ClearOutputNulls() {
    std::fill(nulled_.begin(), nulled_.end(), 0);
    Relink();
}

bool PinBuffers::IsOutputNull(int32_t pin) const {
    return pin >= 0 && static_cast<std::size_t>(pin) < nulled_.size() && nulled_[static_cast<std::size_t>(pin)] != 0;
}

std::span<const double> PinBuffers::Output(int32_t pin) const {
    if (pin < 0 || static_cast<std::size_t>(pin) >= storage_.size()) return {};
    // A nulled pin still returns its storage here; nulling only clears the pointer the effect is
    // given.
    return {storage_[static_cast<std::size_t>(pin)].data() + Lead(),
            static_cast<std::size_t>(values_[static_cast<std::size_t>(pin)])};
}

std::span<double> PinBuffers::MutableOutput(int32_t pin) {
    if (pin < 0 || static_cast<std::size_t>(pin) >= storage_.size()) return {};
    return {storage_[static_cast<std::size_t>(pin)].data() + Lead(),
            static_cast<std::size_t>(values_[static_cast<std::size_t>(pin)])};
}

void PinBuffers::Relink() {
    for (std::size_t pin = 0; pin < outputData_.size(); ++pin) {
        // The extra guarded pin has no storage, so it gets null data but still a valid PinData
        // record.
        const bool exists = pin < storage_.size();
        outputData_[pin].data =
            !exists || IsOutputNull(static_cast<int32_t>(pin)) ? nullptr : storage_[pin].data() + Lead();
        outputPointers_[pin] = &outputData_[pin];
    }
}

}  // namespace kestrivox::host
