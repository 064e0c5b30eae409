/*
 * Loads an effect through two function pointers, answers the messages it sends and runs its
 * Process on guarded buffers. Messages enter through the static Callback, which finds the host by
 * effect address and passes them to Handle, where they change the pin table or are answered from
 * it and from the settings. Load comes first; EnsurePrepared then fits the buffers to the pin
 * table, and LoadInput and ProcessPrepared follow in that order. The effect may change the pin
 * table from inside calls made to it, so buffer sizes are compared again before processing.
 */
#include "tools/validate/bare_host.h"

#include <cstdio>
#include <cstring>

#include "host/effect_registry.h"

namespace kestrivox::validate {

namespace {

// Messages sent during LoadEffect (before the effect's address is known) go
// to the host that is loading on this thread.
thread_local BareHost* loadingHost = nullptr;

constexpr uint8_t PinSentinelByte = 0xA5;  // GetPinInfo's record before the call: unchanged means unwritten

// The registry learns the address only after load_ returns, so until then the thread's loading
// host stands in. Outside a load the result can be null, and Callback then answers 0.
BareHost* FindHost(QZEffect* effect) {
    void* host = host::FindEffectHost(effect);
    return host != nullptr ? static_cast<BareHost*>(host) : loadingHost;
}

}  // namespace

BareHost::BareHost(LoadEffectFn load, UnLoadEffectFn unload) : load_(load), unload_(unload) {}

BareHost::BareHost(const host::ModuleLibrary& module) : BareHost(module.loadEffect(), module.unloadEffect()) {}

BareHost::~BareHost() { Unload(); }

bool BareHost::Load(HostSettings settings, int32_t param1, int32_t param2) {
    Unload();
    // Stored before load_ runs, because the effect may ask for these settings from inside it.
    settings_ = settings;
    pinCount_ = 0;
    preparedFrames_ = -1;
    // Saved and restored so that a Load nested inside another on the same thread hands messages
    // back to the outer host.
    BareHost* outer = loadingHost;
    loadingHost = this;
    effect_ = load_(&BareHost::Callback, param1, param2);
    loadingHost = outer;
    if (effect_ == nullptr) return false;
    // Registered before the pins are read, so that messages sent from GetPinInfo find this host.
    host::RegisterEffect(effect_, this);
    QueryOutputPins();
    return true;
}

void BareHost::Unload() {
    if (effect_ == nullptr) return;
    QZEffect* effect = effect_;
    // The effect is still registered while it unloads, so its last messages reach this host.
    unload_(effect);
    host::DeregisterEffect(effect, this);
    effect_ = nullptr;
}

void BareHost::ChangeFrameSize(int32_t frames, int32_t flag) {
    // The new size is stored before the effect is told, so a question from inside FrameSizeChanged
    // gets it. Other flags are passed on without changing the setting.
    if (flag == 1) settings_.frameSize = frames;
    if (effect_ != nullptr) effect_->FrameSizeChanged(frames, flag);
}

void BareHost::ChangeSampleRate(int32_t rate, int32_t flag) {
    if (flag == 1) settings_.sampleRate = rate;
    if (effect_ != nullptr) effect_->SampleRateChanged(rate, flag);
}

int32_t BareHost::Callback(QZEffect* effect, int32_t code, int32_t a, intptr_t b) {
    BareHost* host = FindHost(effect);
    return host != nullptr ? host->Handle(code, a, b) : 0;
}

int32_t BareHost::Handle(int32_t code, int32_t a, intptr_t b) {
    tally_.Count(code, a, b);  // the codes, properties and direction pairs
    switch (code) {
        case MsgGetSetting:
            if (a == SettingFrameSize) return settings_.frameSize;
            if (a == SettingSampleRate) return settings_.sampleRate;
            tally_.Note("message 11 asks for setting %d", a);
            return 0;
        case MsgSetOutputPins:
            // A refused count leaves the table as it was. An accepted one, up to and including
            // 1024, clears the records it covers, so no older description shows through.
            if (a < 0 || a > MaxHostPins) {
                tally_.Note("message 3 declares %d output pins", a);
                return 0;
            }
            pinCount_ = a;
            for (int32_t pin = 0; pin < a; ++pin)
                std::memset(&pins_[static_cast<std::size_t>(pin)], 0, sizeof(PinInfo));
            return 0;
        case MsgSetOutputPinInfo:
            // b holds the address of a PinInfo, which is copied, so the effect's record need not
            // outlive the message. The count must be declared first, as pins at or above pinCount_
            // are refused.
            if (b == 0) {
                tally_.Note("message 7 for pin %d carries no record", a);
            } else if (a < 0 || a >= pinCount_) {
                tally_.Note("message 7 for pin %d, but the effect declared %d output pins", a, pinCount_);
            } else {
                std::memcpy(&pins_[static_cast<std::size_t>(a)], reinterpret_cast<const void*>(b), sizeof(PinInfo));
            }
            return 0;
        case MsgGetOutputPinInfo:
            if (b == 0) {
                tally_.Note("message 9 for pin %d carries no record", a);
            } else if (a < 0 || a >= pinCount_) {
                tally_.Note("message 9 for pin %d, but the effect has %d output pins", a, pinCount_);
            } else {
                std::memcpy(reinterpret_cast<void*>(b), &pins_[static_cast<std::size_t>(a)], sizeof(PinInfo));
            }
            return 0;
        default: return 0;
    }
}

void BareHost::QueryOutputPins() {
    pinCount_ = 0;
    if (effect_ == nullptr) return;
    for (int32_t pin = 0; pin < MaxHostPins; ++pin) {
        PinInfo info;
        std::memset(&info, PinSentinelByte, sizeof info);
        info.hostWord = 0;
        const int32_t typeBefore = info.pinType;
        effect_->GetPinInfo(pin, PinOutput, &info);
        // An unchanged pinType counts as not described and ends the list, so pins after a gap are
        // not read.
        if (info.pinType == typeBefore) break;
        pins_[static_cast<std::size_t>(pin)] = info;
        pinCount_ = pin + 1;
    }
}

std::string BareHost::PinTableMismatch() {
    if (effect_ == nullptr) return "";
    char line[256];
    // Goes one pin past the table to catch undeclared pins: with 2 declared, pins 0 and 1 are
    // compared and pin 2 must stay unwritten. A full table of 1024 gets no extra probe.
    for (int32_t pin = 0; pin <= pinCount_ && pin < MaxHostPins; ++pin) {
        PinInfo info;
        std::memset(&info, PinSentinelByte, sizeof info);
        const int32_t typeBefore = info.pinType;
        effect_->GetPinInfo(pin, PinOutput, &info);
        const bool written = info.pinType != typeBefore;
        if (pin == pinCount_) {
            if (written) {
                std::snprintf(line, sizeof line,
                              "GetPinInfo describes output pin %d, but the messages declared %d pins", pin, pinCount_);
                return line;
            }
            break;
        }
        const PinInfo& known = pins_[static_cast<std::size_t>(pin)];
        if (!written) {
            std::snprintf(line, sizeof line, "messages declared %d output pins, GetPinInfo writes nothing for pin %d",
                          pinCount_, pin);
            return line;
        }
        // A Parallel frame pin keeps the count of its last declaration after a
        // frame-size change (the host knows its own frame size); compare types there.
        const bool countsMatter = info.pinType != PinTypeFrame;
        if (info.pinType != known.pinType || info.isSampled != known.isSampled ||
            (countsMatter && (info.valueCount != known.valueCount || info.valueCount2 != known.valueCount2))) {
            std::snprintf(line, sizeof line,
                          "output pin %d: messages say type %d, sampled %u, %d/%d values; GetPinInfo says "
                          "type %d, sampled %u, %d/%d values",
                          pin, known.pinType, known.isSampled, known.valueCount, known.valueCount2, info.pinType,
                          info.isSampled, info.valueCount, info.valueCount2);
            return line;
        }
    }
    return "";
}

int32_t BareHost::ValuesFor(const PinInfo& info, int32_t frames) const {
    if (info.pinType == PinTypeFrame) return frames;
    return info.valueCount > 0 ? info.valueCount : 0;
}

void BareHost::PreparePins(int32_t frames) {
    if (frames < 0) frames = 0;
    preparedFrames_ = frames;
    preparedValues_.resize(static_cast<std::size_t>(pinCount_));
    for (int32_t pin = 0; pin < pinCount_; ++pin)
        preparedValues_[static_cast<std::size_t>(pin)] = ValuesFor(pins_[static_cast<std::size_t>(pin)], frames);
    buffers_.Configure(preparedValues_, frames);
}

void BareHost::LoadInput(const double* input, int32_t frames) { buffers_.LoadInput(input, frames); }

// Needs a loaded effect, and buffers already prepared and filled, since nothing is checked here.
int32_t BareHost::ProcessPrepared() { return effect_->Process(buffers_.inputs(), buffers_.outputs(), 0); }

int32_t BareHost::Process(const double* input, int32_t frames) {
    EnsurePrepared(frames);
    LoadInput(input, frames);
    return ProcessPrepared();
}

void BareHost::EnsurePrepared(int32_t frames) {
    // Comes first because the effect may declare its pins anew in response, and the comparisons
    // below must see that table.
    if (frames != settings_.frameSize) ChangeFrameSize(frames);
    if (frames != preparedFrames_ || buffers_.outputCount() != pinCount_) {
        PreparePins(frames);
    } else {
        // The pin table may have changed without changing its size.
        for (int32_t pin = 0; pin < pinCount_; ++pin) {
            // Catches, for example, a pin that went from 3 to 5 values while the pin count and
            // frame count stayed the same.
            if (static_cast<int32_t>(buffers_.Output(pin).size()) !=
                ValuesFor(pins_[static_cast<std::size_t>(pin)], frames)) {
                PreparePins(frames);
                break;
            }
        }
    }
}

}  // namespace kestrivox::validate
