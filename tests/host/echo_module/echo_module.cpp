// A small effect module for the host tests, built as its own shared library
// with hidden visibility: "EchoTest" copies its input to every channel, scaled
// by gain × (channel + 1), and talks to the host the way a real effect does
// (message 11 at construction, declarations of temporaries, pin re-declaration).
#include <cstring>
#include <new>

#include "module/host/qz_effect.h"

// The library is built with hidden visibility, so an entry point needs this to be exported; extern
// "C" keeps its name unmangled, which lets a loader look it up as plain text.
#define ECHO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Property indices.
constexpr int32_t PropGain = 0;      // double, range -10 to 10
constexpr int32_t PropMode = 1;      // int32, list "Off" 0, "On" 1
constexpr int32_t PropLayout = 2;    // flag, "Serial" / "Parallel"
constexpr int32_t PropFrame = 3;     // int32, read-only: the frame size
constexpr int32_t PropChannels = 4;  // int32, 1 to 64
constexpr int32_t PropNotify = 5;    // flag: Process sends message 29 (99, frames done)

class EchoEffect final : public QZEffect {
public:
    // The host fields are filled in first because both requests below already go to the host.
    // Those messages therefore reach it before LoadEffect has returned the effect's address.
    EchoEffect(HostCallback callback, int32_t param1, int32_t param2) {
        hostCallback = callback;
        hostParam1 = param1;
        hostParam2 = param2;
        frameSize_ = Send(MsgGetSetting, SettingFrameSize, 1);
        sampleRate_ = Send(MsgGetSetting, SettingSampleRate, 1);
    }

    // The text has 8 characters, so strncpy pads the other 4 bytes with zeros; the caller's buffer
    // must have room for 12.
    void GetEffectName(char* name) override { std::strncpy(name, "EchoTest", 12); }

    // The frame count argument is ignored: frameSize_ decides how many samples are read and
    // written, so the buffers must match the size last given to the effect. With gain 1.0, an
    // input of 0.5 comes out as 0.5 on channel 0 and 1.5 on channel 2.
    int32_t Process(PinData** inputs, PinData** outputs, int32_t) override {
        const double* in = inputs[0]->data;
        for (int32_t c = 0; c < channels_; ++c) {
            double* out = serial_ ? outputs[0]->data : outputs[c]->data;
            if (out == nullptr) continue;
            // In the serial layout the channels follow one another as whole blocks, not
            // interleaved: with 512 frames, channel 2 starts at value 1024.
            if (serial_) out += c * frameSize_;
            for (int32_t n = 0; n < frameSize_; ++n) out[n] = gain_ * (c + 1) * in[n];
        }
        // This counts calls of Process, not samples.
        framesDone_ += 1;
        PinData* value = outputs[serial_ ? 1 : channels_];
        if (value->data != nullptr) value->data[0] = static_cast<double>(framesDone_);
        // 99 lies outside this module's own property indices.
        if (notify_ != 0) Send(MsgPropertyChanged, 99, framesDone_);
        return 1;
    }

    bool GetPinName(int32_t pin, int32_t direction, char* name) override {
        if (direction == PinInput && pin == 0) std::strcpy(name, "In");
        if (direction == PinOutput) {
            if (pin == ValuePin())
                std::strcpy(name, "Frames");
            else if (pin < ValuePin())
                std::strcpy(name, serial_ ? "All" : "Ch");
        }
        return true;
    }

    // Each value is copied with the size of its member and the length argument is ignored, so the
    // caller must supply 8 bytes for the gain, 4 for an int32 and 1 for a flag. The read-only
    // frame size falls to the default case, which returns without a message.
    void SetProperty(int32_t index, const void* value, int32_t) override {
        switch (index) {
            case PropGain: std::memcpy(&gain_, value, sizeof gain_); break;
            case PropMode: std::memcpy(&mode_, value, sizeof mode_); break;
            case PropLayout:
                std::memcpy(&serial_, value, 1);
                // The new layout has to be stored before this call, since Relayout derives the pin
                // count and sizes from serial_.
                Relayout();
                break;
            case PropChannels: {
                int32_t n = 0;
                std::memcpy(&n, value, sizeof n);
                // Out-of-range counts are clamped, not refused: 0 becomes 1 and 100 becomes 64.
                channels_ = n < 1 ? 1 : n > 64 ? 64 : n;
                Relayout();
                break;
            }
            case PropNotify: std::memcpy(&notify_, value, 1); break;
            default: return;
        }
        // Sent after any Relayout, so the host has the new pins by the time it hears of the
        // change.
        Send(MsgPropertyChanged, index, 0);
    }

    int32_t GetProperty(int32_t index, void* value) override {
        switch (index) {
            case PropGain: std::memcpy(value, &gain_, sizeof gain_); break;
            case PropMode: std::memcpy(value, &mode_, sizeof mode_); break;
            case PropLayout: std::memcpy(value, &serial_, 1); break;
            case PropFrame: std::memcpy(value, &frameSize_, sizeof frameSize_); break;
            case PropChannels: std::memcpy(value, &channels_, sizeof channels_); break;
            case PropNotify: std::memcpy(value, &notify_, 1); break;
            default: break;
        }
        return 0;
    }

    // The result tells the directions apart: 0 for input, 1 for output, -1 for anything else,
    // which leaves info untouched. With 3 channels of 512 frames, serial output pin 0 holds 1536
    // values, while each parallel channel pin holds 512.
    int32_t GetPinInfo(int32_t pin, int32_t direction, PinInfo* info) override {
        if (direction == PinInput) {
            Fill(info, PinTypeFrame, 1, frameSize_);
            return 0;
        }
        if (direction != PinOutput) return -1;
        if (pin == ValuePin())
            Fill(info, PinTypeValue, 0, 1);
        else if (pin < ValuePin())
            Fill(info, serial_ ? PinTypeSerialBlock : PinTypeFrame, 1, serial_ ? channels_ * frameSize_ : frameSize_);
        return 1;
    }

    void SampleRateChanged(int32_t rate, int32_t flag) override {
        if (flag == 1) sampleRate_ = rate;
    }

    // A changed size is sent back for the serial block pin alone. The host's current record is
    // fetched first, so that the fields other than the two counts return as the host had them.
    void FrameSizeChanged(int32_t size, int32_t flag) override {
        if (flag != 1 || size == frameSize_) return;
        frameSize_ = size;
        if (!serial_) return;
        PinInfo record;
        Send(MsgGetOutputPinInfo, 0, reinterpret_cast<intptr_t>(&record));
        record.valueCount = record.valueCount2 = channels_ * size;
        Send(MsgSetOutputPinInfo, 0, reinterpret_cast<intptr_t>(&record));
    }

    // Each block lives on the stack and is overwritten right after its declaration, so the host
    // must copy what it needs while the message is being handled.
    void DeclareProperties() override {
        PropertyRecord record;
        RangeBlock range;
        std::memset(&range, 0, sizeof range);
        range.kind = BlockKindRange;
        range.size = sizeof range;
        range.one = 1;
        range.upper = 10.0;
        range.lower = -10.0;
        Declare(record, PropGain, "Gain", PropertyTypeDouble, 8, 1, &range);
        Scribble(range);

        ListItem items[2];
        std::memset(items, 0x55, sizeof items);  // bytes after the captions stay unset
        std::strcpy(items[0].caption, "Off");
        // The value pointers lead to a member array, not to a local, so a host that copied them
        // can still read 0 and 1 for as long as the effect lives.
        items[0].value = &modeValues_[0];
        std::strcpy(items[1].caption, "On");
        items[1].value = &modeValues_[1];
        // The list block merely points at the items. Copying the block alone is not enough,
        // because the items are overwritten as well.
        ListBlock list{BlockKindList, sizeof(ListBlock), 2, items};
        Declare(record, PropMode, "Mode", PropertyTypeInt32, 4, 1, &list);
        Scribble(items);
        Scribble(list);

        LabelPairBlock pair;
        std::memset(&pair, 0, sizeof pair);
        pair.kind = BlockKindLabelPair;
        pair.size = sizeof pair;
        std::strcpy(pair.captionOne, "Serial");
        std::strcpy(pair.captionZero, "Parallel");
        Declare(record, PropLayout, "Layout", PropertyTypeFlag, 1, 1, &pair);
        Scribble(pair);

        Declare(record, PropFrame, "Frame", PropertyTypeInt32, 4, 0, nullptr);
        Declare(record, PropChannels, "Channels", PropertyTypeInt32, 4, 1, nullptr);
    }

private:
    // The value pin comes right after the audio pins, so this index is also their number: 1 when
    // serial, 2 for the default two parallel channels.
    int32_t ValuePin() const { return serial_ ? 1 : channels_; }

    static void Fill(PinInfo* info, int32_t type, uint8_t sampled, int32_t count) {
        info->pinType = type;
        info->isSampled = sampled;
        info->valueCount = count;
        info->valueCount2 = count;
    }

    // Overwrites a temporary once the host has had it, so a host that kept the
    // address instead of copying sees garbage.
    template <class T>
    static void Scribble(T& temporary) {
        // For an array argument T is the array type, so sizeof covers all of its elements. T must
        // be a plain data type, as its bytes are overwritten without regard to constructors.
        std::memset(static_cast<void*>(&temporary), 0xEE, sizeof temporary);
    }

    void Declare(PropertyRecord& record, int32_t index, const char* caption, int32_t type, int32_t size,
                 uint8_t settable, const void* block) {
        // The record is reused between declarations and still holds the 0xEE bytes of the previous
        // one, so it is cleared before it is filled.
        std::memset(&record, 0, sizeof record);
        std::strcpy(record.caption, caption);
        record.settable = settable;
        record.valueType = type;
        record.valueSize = size;
        record.index = index;
        record.block = block;
        Send(MsgDeclareProperty, settable, reinterpret_cast<intptr_t>(&record));
        Scribble(record);
    }

    // The pin count goes to 0 and then to its new value, followed by one info message per pin.
    // Three parallel channels give 0, 4 and four infos, six messages in all; the host threads test
    // counts on this number.
    void Relayout() {
        Send(MsgSetOutputPins, 0, 0);
        Send(MsgSetOutputPins, serial_ ? 2 : channels_ + 1, 0);
        for (int32_t pin = 0; pin <= ValuePin(); ++pin) {
            PinInfo record;
            std::memset(&record, 0, sizeof record);
            GetPinInfo(pin, PinOutput, &record);
            Send(MsgSetOutputPinInfo, pin, reinterpret_cast<intptr_t>(&record));
        }
    }

    int32_t frameSize_ = 0;
    int32_t sampleRate_ = 0;
    double gain_ = 1.0;
    int32_t mode_ = 0;
    // One byte wide because flags are copied as a single byte; any nonzero value selects the
    // serial layout.
    uint8_t serial_ = 0;
    uint8_t notify_ = 0;
    int32_t channels_ = 2;
    int32_t framesDone_ = 0;
    int32_t modeValues_[2] = {0, 1};
};

}  // namespace

// Word 2 of the description is left alone, and a loading test checks that the host's own value
// survives there. A null description is allowed and skips the words.
ECHO_EXPORT void QZVORNDefProps(char* name, int32_t* typeCode, int32_t* description) {
    std::strncpy(name, "EchoTest", 12);
    *typeCode = 42;
    if (description != nullptr) {
        description[0] = 1;
        description[1] = 3;
        description[3] = 7;
        description[4] = 1;
    }
}

// A failed allocation gives a null pointer instead of letting an exception cross the C interface.
ECHO_EXPORT QZEffect* LoadEffect(HostCallback callback, int32_t param1, int32_t param2) {
    return new (std::nothrow) EchoEffect(callback, param1, param2);
}

#ifndef ECHO_OMIT_UNLOAD
// The effect is deleted by the library that created it, which keeps new and delete paired.
// Defining ECHO_OMIT_UNLOAD builds a library that lacks this export.
ECHO_EXPORT int32_t UnLoadEffect(QZEffect* effect) {
    delete effect;
    return 1;
}
#endif
