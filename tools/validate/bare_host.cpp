#include "tools/validate/bare_host.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "host/effect_registry.h"

namespace kestrivox::validate {

namespace {

// Messages sent during LoadEffect (before the effect's address is known) go
// to the host that is loading on this thread.
thread_local BareHost* loadingHost = nullptr;

BareHost* FindHost(QZEffect* effect) {
    void* host = host::FindEffectHost(effect);
    return host != nullptr ? static_cast<BareHost*>(host) : loadingHost;
}

constexpr uint64_t GuardBits = 0x7FF80000BEEF0A11ull;
constexpr uint64_t UnwrittenBits = 0x7FF80000DEAD0F0Eull;
constexpr uint8_t PinSentinelByte = 0xA5;

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

}  // namespace

double GuardMarker() { return std::bit_cast<double>(GuardBits); }
double UnwrittenMarker() { return std::bit_cast<double>(UnwrittenBits); }

BareHost::BareHost(LoadEffectFn load, UnLoadEffectFn unload) : load_(load), unload_(unload) {}

BareHost::BareHost(const host::ModuleLibrary& module) : BareHost(module.loadEffect(), module.unloadEffect()) {}

BareHost::~BareHost() { Unload(); }

bool BareHost::Load(HostSettings settings, int32_t param1, int32_t param2) {
    Unload();
    settings_ = settings;
    pinCount_ = 0;
    preparedFrames_ = -1;
    BareHost* outer = loadingHost;
    loadingHost = this;
    effect_ = load_(&BareHost::Callback, param1, param2);
    loadingHost = outer;
    if (effect_ == nullptr) return false;
    host::RegisterEffect(effect_, this);
    QueryOutputPins();
    return true;
}

void BareHost::Unload() {
    if (effect_ == nullptr) return;
    QZEffect* effect = effect_;
    unload_(effect);
    host::DeregisterEffect(effect, this);
    effect_ = nullptr;
}

void BareHost::ChangeFrameSize(int32_t frames, int32_t flag) {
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
            if (a < 0 || a > MaxHostPins) {
                tally_.Note("message 3 declares %d output pins", a);
                return 0;
            }
            pinCount_ = a;
            for (int32_t pin = 0; pin < a; ++pin) std::memset(&pins_[static_cast<std::size_t>(pin)], 0, sizeof(PinInfo));
            return 0;
        case MsgSetOutputPinInfo:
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
        if (info.pinType == typeBefore) break;
        pins_[static_cast<std::size_t>(pin)] = info;
        pinCount_ = pin + 1;
    }
}

std::string BareHost::PinTableMismatch() {
    if (effect_ == nullptr) return "";
    char line[256];
    for (int32_t pin = 0; pin <= pinCount_ && pin < MaxHostPins; ++pin) {
        PinInfo info;
        std::memset(&info, PinSentinelByte, sizeof info);
        const int32_t typeBefore = info.pinType;
        effect_->GetPinInfo(pin, PinOutput, &info);
        const bool written = info.pinType != typeBefore;
        if (pin == pinCount_) {
            if (written) {
                std::snprintf(line, sizeof line, "GetPinInfo describes output pin %d, but the messages declared %d pins",
                              pin, pinCount_);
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
    outputs_.resize(static_cast<std::size_t>(pinCount_));
    for (int32_t pin = 0; pin < pinCount_; ++pin) {
        Buffer& buffer = outputs_[static_cast<std::size_t>(pin)];
        buffer.values = ValuesFor(pins_[static_cast<std::size_t>(pin)], frames);
        buffer.storage.assign(static_cast<std::size_t>(buffer.values) + 2 * GuardValues, GuardMarker());
    }
    input_.values = frames;
    input_.storage.assign(static_cast<std::size_t>(frames) + 2 * GuardValues, GuardMarker());
    inputCopy_.assign(input_.storage.size(), 0.0);
    outputData_.assign(static_cast<std::size_t>(pinCount_) + 1, PinData{nullptr});
    outputPointers_.assign(static_cast<std::size_t>(pinCount_) + 1, nullptr);
    for (std::size_t i = 0; i < outputData_.size(); ++i) outputPointers_[i] = &outputData_[i];
    if (nulled_.size() < static_cast<std::size_t>(pinCount_)) nulled_.resize(static_cast<std::size_t>(pinCount_), 0);
}

void BareHost::SetOutputNull(int32_t pin, bool null) {
    if (pin < 0) return;
    if (nulled_.size() <= static_cast<std::size_t>(pin)) nulled_.resize(static_cast<std::size_t>(pin) + 1, 0);
    nulled_[static_cast<std::size_t>(pin)] = null ? 1 : 0;
}

void BareHost::ClearOutputNulls() { std::fill(nulled_.begin(), nulled_.end(), 0); }

bool BareHost::IsOutputNull(int32_t pin) const {
    return pin >= 0 && static_cast<std::size_t>(pin) < nulled_.size() && nulled_[static_cast<std::size_t>(pin)] != 0;
}

void BareHost::LoadInput(const double* input, int32_t frames) {
    const int32_t count = frames < input_.values ? frames : input_.values;
    double* values = input_.storage.data() + GuardValues;
    if (count > 0) std::memcpy(values, input, sizeof(double) * static_cast<std::size_t>(count));
    std::memcpy(inputCopy_.data(), input_.storage.data(), sizeof(double) * input_.storage.size());
    inputData_.data = values;
    for (int32_t pin = 0; pin < pinCount_; ++pin) {
        Buffer& buffer = outputs_[static_cast<std::size_t>(pin)];
        double* data = buffer.storage.data();
        for (int32_t i = 0; i < buffer.values; ++i) data[GuardValues + i] = UnwrittenMarker();
        outputData_[static_cast<std::size_t>(pin)].data = IsOutputNull(pin) ? nullptr : data + GuardValues;
    }
}

int32_t BareHost::ProcessPrepared() { return effect_->Process(inputPointers_, outputPointers_.data(), 0); }

int32_t BareHost::Process(const double* input, int32_t frames) {
    EnsurePrepared(frames);
    LoadInput(input, frames);
    return ProcessPrepared();
}

void BareHost::EnsurePrepared(int32_t frames) {
    if (frames != settings_.frameSize) ChangeFrameSize(frames);
    if (frames != preparedFrames_ || outputs_.size() != static_cast<std::size_t>(pinCount_)) {
        PreparePins(frames);
    } else {
        // The pin table may have changed without changing its size.
        for (int32_t pin = 0; pin < pinCount_; ++pin) {
            if (outputs_[static_cast<std::size_t>(pin)].values != ValuesFor(pins_[static_cast<std::size_t>(pin)], frames)) {
                PreparePins(frames);
                break;
            }
        }
    }
}

std::string BareHost::BufferViolations() const {
    char line[320];
    if (std::memcmp(inputCopy_.data(), input_.storage.data(), sizeof(double) * input_.storage.size()) != 0) {
        for (std::size_t i = 0; i < input_.storage.size(); ++i) {
            if (!SameBits(inputCopy_[i], input_.storage[i])) {
                std::snprintf(line, sizeof line, "the input buffer was written at value %lld of %d",
                              static_cast<long long>(i) - GuardValues, input_.values);
                return line;
            }
        }
    }
    for (int32_t pin = 0; pin < static_cast<int32_t>(outputs_.size()); ++pin) {
        const Buffer& buffer = outputs_[static_cast<std::size_t>(pin)];
        const double* data = buffer.storage.data();
        for (int32_t i = 0; i < GuardValues; ++i) {
            if (!SameBits(data[i], GuardMarker())) {
                std::snprintf(line, sizeof line, "output pin %d was written %d values before its start", pin,
                              GuardValues - i);
                return line;
            }
            if (!SameBits(data[GuardValues + buffer.values + i], GuardMarker())) {
                std::snprintf(line, sizeof line,
                              "output pin %d was written past its end: value %d of a pin of %d values", pin,
                              buffer.values + i, buffer.values);
                return line;
            }
        }
        const bool null = IsOutputNull(pin);
        for (int32_t i = 0; i < buffer.values; ++i) {
            const bool unwritten = SameBits(data[GuardValues + i], UnwrittenMarker());
            if (null && !unwritten) {
                std::snprintf(line, sizeof line, "output pin %d was handed as null but its buffer was written", pin);
                return line;
            }
            if (!null && unwritten) {
                std::snprintf(line, sizeof line, "output pin %d: value %d of %d was not written", pin, i,
                              buffer.values);
                return line;
            }
        }
    }
    return "";
}

std::span<const double> BareHost::Output(int32_t pin) const {
    if (pin < 0 || static_cast<std::size_t>(pin) >= outputs_.size()) return {};
    const Buffer& buffer = outputs_[static_cast<std::size_t>(pin)];
    return {buffer.storage.data() + GuardValues, static_cast<std::size_t>(buffer.values)};
}

}  // namespace kestrivox::validate
