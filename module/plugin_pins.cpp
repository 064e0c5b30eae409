// Pins: one input, then per microphone (Parallel) or one block of all
// microphones (Serial), then the direction pin; their records and names, their
// re-declaration, and the host's frame-size and sample-rate changes.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "module/plugin.h"

namespace kestrivox::module {
namespace {

constexpr char InputPinName[] = "Input";
constexpr char SerialPinName[] = "All Mic";
constexpr char DirectionPinName[] = "Source Direction";
// Longest name written: "Source Direction" or "Mic[-2147483648]", and the zero.
constexpr std::size_t PinNameBytes = 17;

// Writes only the fields the effect owns (offsets 4, 8, 12 and 16).
void FillRecord(PinInfo* info, int32_t type, uint8_t sampled, int32_t count) {
    info->pinType = type;
    info->isSampled = sampled;
    info->valueCount = count;
    info->valueCount2 = count;
}

}  // namespace

int32_t PlugIn::DirectionPin() const noexcept { return serialLayout == 1 ? 1 : micCount; }

bool PlugIn::SerialFrameFits() const noexcept {
    const int64_t values = static_cast<int64_t>(micCount) * frameSize;
    return values >= INT32_MIN && values <= INT32_MAX;
}

int32_t PlugIn::SerialValueCount() const noexcept {
    // A count the record's 32 bits cannot hold would wrap, and a host sizing
    // the pin from it would under-allocate: such a frame is reported as empty.
    return SerialFrameFits() ? micCount * frameSize : 0;
}

int32_t PlugIn::GetPinInfo(int32_t pin, int32_t direction, PinInfo* info) {
    if (direction == PinInput) {
        if (info != nullptr) {
            FillRecord(info, PinTypeFrame, 1, frameSize);
        }
        return 0;
    }
    if (direction != PinOutput) {
        return -1;
    }
    if (info != nullptr) {
        const int32_t directionPin = DirectionPin();
        if (pin == directionPin) {
            FillRecord(info, PinTypeValue, 0, 1);
        } else if (pin < directionPin) {
            if (serialLayout == 1) {
                FillRecord(info, PinTypeSerialBlock, 1, SerialValueCount());
            } else {
                FillRecord(info, PinTypeFrame, 1, frameSize);
            }
        }
    }
    return 1;
}

bool PlugIn::GetPinName(int32_t pin, int32_t direction, char* name) {
    if (name == nullptr) {
        return true;
    }
    if (direction == PinInput) {
        if (pin == 0) {
            std::memcpy(name, InputPinName, sizeof(InputPinName));
        }
    } else if (direction == PinOutput) {
        if (pin == DirectionPin()) {
            std::memcpy(name, DirectionPinName, sizeof(DirectionPinName));
        } else if (serialLayout == 1) {
            std::memcpy(name, SerialPinName, sizeof(SerialPinName));
        } else {
            std::snprintf(name, PinNameBytes, "Mic[%d]", static_cast<int>(pin));
        }
    }
    return true;
}

void PlugIn::RelayoutPins() noexcept {
    Notify(MsgSetOutputPins, 0, 0);
    PinInfo record;
    if (serialLayout == 1) {
        Notify(MsgSetOutputPins, 2, 0);
        std::memset(&record, 0, sizeof(record));
        FillRecord(&record, PinTypeSerialBlock, 1, SerialValueCount());
        Notify(MsgSetOutputPinInfo, 0, reinterpret_cast<intptr_t>(&record));
        std::memset(&record, 0, sizeof(record));
        FillRecord(&record, PinTypeValue, 0, 1);
        Notify(MsgSetOutputPinInfo, 1, reinterpret_cast<intptr_t>(&record));
        return;
    }
    Notify(MsgSetOutputPins, micCount + 1, 0);
    for (int32_t mic = 0; mic < micCount; ++mic) {
        // A fresh record each time: the host may have written into the last one.
        std::memset(&record, 0, sizeof(record));
        FillRecord(&record, PinTypeFrame, 1, frameSize);
        Notify(MsgSetOutputPinInfo, mic, reinterpret_cast<intptr_t>(&record));
    }
    std::memset(&record, 0, sizeof(record));
    FillRecord(&record, PinTypeValue, 0, 1);
    Notify(MsgSetOutputPinInfo, micCount, reinterpret_cast<intptr_t>(&record));
}

void PlugIn::FrameSizeChanged(int32_t size, int32_t flag) {
    if (flag != 1 || size == frameSize) {
        return;
    }
    frameSize = size;
    if (serialLayout == 1) {
        // The host fills in the pin's current record; only the counts change.
        PinInfo record;
        std::memset(&record, 0, sizeof(record));
        Notify(MsgGetOutputPinInfo, 0, reinterpret_cast<intptr_t>(&record));
        record.valueCount = SerialValueCount();
        record.valueCount2 = record.valueCount;
        Notify(MsgSetOutputPinInfo, 0, reinterpret_cast<intptr_t>(&record));
    }
}

void PlugIn::SampleRateChanged(int32_t rate, int32_t flag) {
    if (flag != 1 || rate == sampleRate) {
        return;
    }
    sampleRate = rate;
    aliasDistance = AliasDistanceFor(rate);
    Notify(MsgPropertyChanged, PropAliasDistance, 0);
    DesignFilters();
}

}  // namespace kestrivox::module
