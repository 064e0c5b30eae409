/*
 * Runs one effect on behalf of a host: loads or attaches it, calls its operations, answers the
 * messages it sends back and keeps its output buffers sized. Operations on the effect run inside
 * an ActiveHostScope, which lets Callback find the host that a message belongs to before
 * HandleMessage acts on it. Messages that change pins only mark them dirty; PreparePins turns the
 * pin records into buffers later, at the latest when Process starts. Without an effect, the
 * operations do nothing or return an empty result.
 */
#include "host/reference_host.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host/effect_registry.h"
#include "host/property_copy.h"

namespace kestrivox::host {

namespace {

// Most output pins the host accepts (500 microphones and the direction pin fit easily).
constexpr int32_t MaxOutputPins = 1 << 16;
// Log entries reserved at a time. Messages that arrive during Process use up this room before the
// log has to allocate.
constexpr std::size_t LogHeadroom = 1024;

// Both pointers below sit in the static TLS block (initial-exec): in a host
// library that is itself loaded with dlopen (the LV2 plug-in, the C API), the
// default model would have the C library allocate this thread's copy on its
// first use, which for an audio thread is inside its first Process.
#define KESTRIVOX_STATIC_TLS __attribute__((tls_model("initial-exec")))

// The host whose LoadEffect call is running on this thread: construction sends
// message 11 before the host knows the effect's address.
KESTRIVOX_STATIC_TLS thread_local ReferenceHost* loadingHost = nullptr;
// The host that is calling one of its effect's operations on this thread. The
// usual route of a message, and lock-free, so Process stays lock-free.
KESTRIVOX_STATIC_TLS thread_local ReferenceHost* activeHost = nullptr;

// Starts from zero, so the caller gets 0 when there is no effect or the effect writes nothing. T
// must be at least as large as what the effect writes for `index`, since only a bare pointer is
// passed.
template <class T>
T ReadValue(ReferenceHost& host, int32_t index) {
    T value{};
    host.GetProperty(index, &value);
    return value;
}

}  // namespace

// Marks `host` as the caller of an effect operation for the scope's lifetime.
class ActiveHostScope {
public:
    // Remembers the previous host instead of clearing the pointer, so when calls nest on one
    // thread the outer host receives its messages again once the inner scope ends.
    explicit ActiveHostScope(ReferenceHost* host) : saved_(activeHost) { activeHost = host; }
    ~ActiveHostScope() { activeHost = saved_; }
    ActiveHostScope(const ActiveHostScope&) = delete;
    ActiveHostScope& operator=(const ActiveHostScope&) = delete;

private:
    ReferenceHost* saved_;
};

ReferenceHost::ReferenceHost() { log_.reserve(LogHeadroom); }

// Unload calls the module's unload function, so the module must still be open when the host is
// destroyed.
ReferenceHost::~ReferenceHost() { Unload(); }

// ---- life of the effect -------------------------------------------------------

bool ReferenceHost::Load(const ModuleLibrary& module, std::string& error, int32_t param1, int32_t param2) {
    return Load(module.loadEffect(), module.unloadEffect(), error, param1, param2);
}

bool ReferenceHost::Load(LoadEffectFn load, UnLoadEffectFn unload, std::string& error, int32_t param1, int32_t param2) {
    // The earlier effect goes first, so a failed Load leaves the host empty, not with its old
    // effect.
    Unload();
    if (load == nullptr || unload == nullptr) {
        error = "no LoadEffect/UnLoadEffect to call";
        return false;
    }
    // Saved and put back so that a Load made during another host's construction does not lose the
    // outer host.
    ReferenceHost* savedLoading = loadingHost;
    loadingHost = this;
    // effect_ is still null while this runs, and Callback relies on that to recognise a host in
    // the middle of loading.
    QZEffect* effect = load(&ReferenceHost::Callback, param1, param2);
    loadingHost = savedLoading;
    if (effect == nullptr) {
        error = "LoadEffect returned no effect";
        return false;
    }
    effect_ = effect;
    unload_ = unload;
    Register();
    // Replaces pin records left by messages during construction with what the effect itself
    // reports, and builds the first buffers.
    QueryOutputPins();
    return true;
}

void ReferenceHost::Attach(QZEffect* effect) {
    Unload();
    if (effect == nullptr) return;
    effect->hostCallback = &ReferenceHost::Callback;
    effect_ = effect;
    // An attached effect stays the caller's: without an unload function, Unload lets go of it and
    // does not destroy it.
    unload_ = nullptr;
    Register();
    QueryOutputPins();
}

void ReferenceHost::Unload() {
    if (effect_ == nullptr) return;
    {
        // The effect is unloaded while effect_ and the registration still stand, so messages it
        // sends while being destroyed reach this host. Deregister also needs effect_, so the
        // pointer is cleared after it.
        ActiveHostScope scope(this);
        if (unload_ != nullptr) unload_(effect_);
    }
    Deregister();
    effect_ = nullptr;
    unload_ = nullptr;
    outputPins_.clear();
    pinsDirty_ = true;
}

// For messages that arrive outside any operation the host is calling (an
// effect called directly, or calling its callback from elsewhere).
void ReferenceHost::Register() { RegisterEffect(effect_, this); }

void ReferenceHost::Deregister() { DeregisterEffect(effect_, this); }

// ---- operations -----------------------------------------------------------------

std::array<char, 12> ReferenceHost::EffectNameBytes() {
    std::array<char, 12> name{};
    if (effect_ == nullptr) return name;
    ActiveHostScope scope(this);
    effect_->GetEffectName(name.data());
    return name;
}

std::string ReferenceHost::EffectName() {
    std::array<char, 12> name = EffectNameBytes();
    // A name that fills all 12 bytes has no zero byte, so the length is bounded by the array.
    return std::string(name.data(), strnlen(name.data(), name.size()));
}

void ReferenceHost::Reset() {
    if (effect_ == nullptr) return;
    ActiveHostScope scope(this);
    effect_->Reset();
}

void ReferenceHost::DeclareProperties() {
    if (effect_ == nullptr) return;
    ActiveHostScope scope(this);
    effect_->DeclareProperties();
}

void ReferenceHost::SetProperty(int32_t index, const void* value) {
    if (effect_ == nullptr) return;
    {
        ActiveHostScope scope(this);
        effect_->SetProperty(index, value, 0);
    }
    // The effect may have answered the new value with pin messages. Rebuilding once its call has
    // returned keeps that work out of the next Process.
    if (pinsDirty_) PreparePins();
}

int32_t ReferenceHost::GetProperty(int32_t index, void* value) {
    if (effect_ == nullptr) return 0;
    ActiveHostScope scope(this);
    return effect_->GetProperty(index, value);
}

int32_t ReferenceHost::GetPropertyInt(int32_t index) { return ReadValue<int32_t>(*this, index); }
double ReferenceHost::GetPropertyDouble(int32_t index) { return ReadValue<double>(*this, index); }
uint8_t ReferenceHost::GetPropertyByte(int32_t index) { return ReadValue<uint8_t>(*this, index); }

std::optional<std::string> ReferenceHost::PinName(int32_t pin, int32_t direction) {
    if (effect_ == nullptr) return std::nullopt;
    // Larger than any name the effect writes; the tail tells whether it wrote one.
    char name[256];
    std::memset(name, 0, sizeof name);
    bool result = false;
    {
        ActiveHostScope scope(this);
        result = effect_->GetPinName(pin, direction, name);
    }
    if (!result || name[0] == '\0') return std::nullopt;
    return std::string(name, strnlen(name, sizeof name));
}

int32_t ReferenceHost::GetPinInfo(int32_t pin, int32_t direction, PinInfo& info) {
    if (effect_ == nullptr) return 0;
    ActiveHostScope scope(this);
    return effect_->GetPinInfo(pin, direction, &info);
}

void ReferenceHost::SetFrameSize(int32_t frames, int32_t flag) {
    // Only flag 1 changes the host's own frame size; another value is just passed on to the
    // effect.
    if (flag == 1) {
        frameSize_ = frames;
        // A frame pin carries one host frame; the host knows that without being told.
        for (PinInfo& pin : outputPins_)
            if (pin.pinType == PinTypeFrame) pin.valueCount = pin.valueCount2 = frames;
        pinsDirty_ = true;
    }
    // Told after the host's records are updated, so pin messages the effect sends during the call
    // override them, and the buffers below are built from the final state.
    if (effect_ != nullptr) {
        ActiveHostScope scope(this);
        effect_->FrameSizeChanged(frames, flag);
    }
    if (pinsDirty_) PreparePins();
}

void ReferenceHost::SetSampleRate(int32_t rate, int32_t flag) {
    if (flag == 1) sampleRate_ = rate;
    if (effect_ == nullptr) return;
    ActiveHostScope scope(this);
    effect_->SampleRateChanged(rate, flag);
}

void ReferenceHost::QueryOutputPins() {
    outputPins_.clear();
    if (effect_ != nullptr) {
        ActiveHostScope scope(this);
        for (int32_t pin = 0; pin < MaxOutputPins; ++pin) {
            PinInfo info;
            // The call's return value is not used: a type still 0 afterwards marks the end of the
            // pins, so the record must start zeroed.
            std::memset(&info, 0, sizeof info);
            effect_->GetPinInfo(pin, PinOutput, &info);
            if (info.pinType == 0) break;  // nothing written: no such pin
            outputPins_.push_back(info);
        }
    }
    pinsDirty_ = true;
    PreparePins();
}

// ---- log ------------------------------------------------------------------------

void ReferenceHost::ClearLog() {
    log_.clear();
    log_.reserve(LogHeadroom);
}

void ReferenceHost::EnsureLogHeadroom() {
    // Tops up below 16 free entries: with 1010 of 1024 used, 14 are free, so room for 2034 is
    // reserved. Process calls this before entering the effect, which keeps this growth outside the
    // effect's call.
    if (logging_ && recording() && log_.capacity() - log_.size() < 16) log_.reserve(log_.size() + LogHeadroom);
}

void ReferenceHost::Note(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it is not read as a format
    // again. The tally gets the note even when the host is not recording.
    tally_.Note("%s", text);
    if (recording()) problems_.emplace_back(text);
}

// ---- pins and processing ------------------------------------------------------------

void ReferenceHost::PreparePins() {
    // Only this copy is enlarged below; outputPins_ keeps the declared counts, which micCount and
    // the answer to message 9 rely on.
    sizedPins_ = outputPins_;  // no allocation once it has held as many pins
    int32_t room = std::max(frameSize_, reservedFrames_);
    // With a frame size of 256 and 1024 frames reserved, a frame pin of 256 values gets a buffer
    // of 1024, so frame sizes up to 1024 reuse the same storage. Pins of other types keep their
    // declared size.
    for (PinInfo& pin : sizedPins_)
        if (pin.pinType == PinTypeFrame && pin.valueCount < room) pin.valueCount = room;
    buffers_.Configure(sizedPins_);
    preparedFrameSize_ = frameSize_;
    pinsDirty_ = false;
    if (logging_ && recording() && log_.capacity() - log_.size() < LogHeadroom) log_.reserve(log_.size() + LogHeadroom);
}

void ReferenceHost::ReserveFrames(int32_t frames) {
    // A negative reservation counts as none. A smaller one than before can shrink the buffers
    // again.
    reservedFrames_ = std::max(frames, 0);
    PreparePins();
}

void ReferenceHost::SetOutputPinNull(int32_t pin, bool null) { buffers_.SetOutputNull(pin, null); }

int32_t ReferenceHost::Process(const double* input, int32_t frames) {
    if (effect_ == nullptr) return 0;
    // A new frame length goes through SetFrameSize, so the effect hears of it before it is handed
    // a buffer of that length.
    if (frames != frameSize_) SetFrameSize(frames);
    // Catches pin changes from operations that do not prepare buffers themselves, such as Reset.
    if (pinsDirty_ || preparedFrameSize_ != frameSize_) PreparePins();
    EnsureLogHeadroom();
    buffers_.SetInput(input);
    int32_t direction = directionPin();
    // NaN is written beforehand so that an effect that leaves the direction alone shows as NaN in
    // DirectionValue, not as the previous call's value. A nulled pin is skipped because the effect
    // cannot write it.
    if (direction >= 0 && !buffers_.IsOutputNull(direction)) {
        std::span<double> value = buffers_.MutableOutput(direction);
        if (!value.empty()) value[0] = std::numeric_limits<double>::quiet_NaN();
    }
    ActiveHostScope scope(this);
    return effect_->Process(buffers_.inputs(), buffers_.outputs(), 0);
}

bool ReferenceHost::serialLayout() const {
    return !outputPins_.empty() && outputPins_[0].pinType == PinTypeSerialBlock;
}

int32_t ReferenceHost::directionPin() const {
    // Searches from the back, so the last value pin wins. The test comes before the decrement: the
    // body sees size - 1 down to 0, and an empty list is not entered.
    for (std::size_t pin = outputPins_.size(); pin-- > 0;)
        if (outputPins_[pin].pinType == PinTypeValue) return static_cast<int32_t>(pin);
    return -1;
}

int32_t ReferenceHost::micCount() const {
    // In the serial layout pin 0 holds all microphones one after another: 1024 values at 256
    // frames make 4. Otherwise the pins before the direction pin are the microphones, so its index
    // is their count.
    if (serialLayout()) return frameSize_ > 0 ? outputPins_[0].valueCount / frameSize_ : 0;
    int32_t direction = directionPin();
    return direction >= 0 ? direction : static_cast<int32_t>(outputPins_.size());
}

std::span<const double> ReferenceHost::MicOutput(int32_t mic) const {
    if (mic < 0 || frameSize_ <= 0) return {};
    std::size_t frames = static_cast<std::size_t>(frameSize_);
    if (serialLayout()) {
        std::span<const double> all = buffers_.Output(0);
        std::size_t start = static_cast<std::size_t>(mic) * frames;
        // Microphone 2 at 256 frames takes values 512 to 767 of pin 0. A slice that would pass the
        // end gives an empty span, not a shortened one.
        if (start + frames > all.size()) return {};
        return all.subspan(start, frames);
    }
    std::span<const double> pin = buffers_.Output(mic);
    // Reserved frames can make the buffer longer than the current frame, so the surplus is cut
    // off; a shorter pin is returned whole.
    return pin.size() >= frames ? pin.first(frames) : pin;
}

double ReferenceHost::DirectionValue() const {
    int32_t direction = directionPin();
    // Output returns an empty span for -1, so a missing direction pin needs no check before this
    // call.
    std::span<const double> value = buffers_.Output(direction);
    if (direction < 0 || value.empty() || buffers_.IsOutputNull(direction))
        return std::numeric_limits<double>::quiet_NaN();
    return value[0];
}

// ---- messages ---------------------------------------------------------------------

int32_t ReferenceHost::Callback(QZEffect* effect, int32_t code, int32_t a, intptr_t b) {
    ReferenceHost* host = nullptr;
    // The active host is used only if it owns this effect; a message from another effect moves on
    // to the next route. A loading host cannot be matched by address, so its empty effect_ stands
    // in for the match.
    if (activeHost != nullptr && activeHost->effect_ == effect) {
        host = activeHost;
    } else if (loadingHost != nullptr && loadingHost->effect_ == nullptr) {
        host = loadingHost;
    } else {
        host = static_cast<ReferenceHost*>(FindEffectHost(effect));
    }
    // An effect that no host claims gets 0, the same answer as after an exception.
    if (host == nullptr) return 0;
    // Nothing may escape into the effect, not even an allocation failure of the log.
    try {
        return host->HandleMessage(code, a, b);
    } catch (...) {
        return 0;
    }
}

// Counts the message, acts on its code, then logs it. For messages 7, 9 and 27, `b` carries the
// address of a record, which is copied here because it need not outlive the call.
int32_t ReferenceHost::HandleMessage(int32_t code, int32_t a, intptr_t b) {
    // The tally's rules; a recording host keeps their words too (a declaration's
    // own problems come from its copy below).
    if (tally_.Count(code, a, b) && recording() && code != MsgDeclareProperty)
        problems_.emplace_back(tally_.lastProblem());
    LoggedMessage entry;
    entry.code = code;
    entry.a = a;
    entry.b = b;
    int32_t answer = 0;
    switch (code) {
        case MsgGetSetting:
            if (a == SettingFrameSize)
                answer = frameSize_;
            else if (a == SettingSampleRate)
                answer = sampleRate_;
            else
                Note("message 11 asks for unknown setting %d", a);
            break;
        case MsgSetOutputPins:
            // Tested before the cast to size_t, where -1 would become a huge count. A refused
            // count leaves the pins unchanged, yet the configured answer is still returned.
            if (a < 0 || a > MaxOutputPins) {
                Note("message 3 with pin count %d", a);
            } else {
                PinInfo zero;
                std::memset(&zero, 0, sizeof zero);
                // New pins start as zeroed records for message 7 to fill in; a smaller count drops
                // pins from the end and keeps the rest.
                outputPins_.resize(static_cast<std::size_t>(a), zero);
                // Only marked, because the message may arrive during Process, while the effect is
                // using the buffers that a rebuild would replace.
                pinsDirty_ = true;
            }
            answer = answers_.setOutputPins;
            break;
        case MsgSetOutputPinInfo: {
            const auto* record = reinterpret_cast<const PinInfo*>(b);
            if (record == nullptr) {
                Note("message 7 without a record");
                break;
            }
            PinInfo copy;
            std::memcpy(&copy, record, sizeof copy);
            // Set before the pin number is checked, so the log shows the record even when the host
            // refuses it.
            entry.pin = copy;
            if (a < 0 || static_cast<std::size_t>(a) >= outputPins_.size()) {
                Note("message 7 for output pin %d of %zu", a, outputPins_.size());
            } else {
                outputPins_[static_cast<std::size_t>(a)] = copy;
                pinsDirty_ = true;
            }
            break;
        }
        case MsgGetOutputPinInfo: {
            auto* record = reinterpret_cast<PinInfo*>(b);
            if (record == nullptr) {
                Note("message 9 without a record");
                break;
            }
            if (a < 0 || static_cast<std::size_t>(a) >= outputPins_.size())
                Note("message 9 for output pin %d of %zu", a, outputPins_.size());
            else
                std::memcpy(record, &outputPins_[static_cast<std::size_t>(a)], sizeof *record);
            // Reads back what the effect will see: the host's pin record or, for a bad pin number,
            // the effect's own bytes unchanged.
            PinInfo copy;
            std::memcpy(&copy, record, sizeof copy);
            entry.pin = copy;
            break;
        }
        case MsgDeclareProperty: {
            if (!recording()) break;  // the tally checked it
            PropertyDeclaration declaration = CopyDeclaration(a, reinterpret_cast<const PropertyRecord*>(b));
            for (const std::string& problem : declaration.problems)
                Note("declaration of property %d: %s", declaration.index, problem.c_str());
            // Keyed by property index, so a repeated declaration replaces the earlier one. The map
            // gets a copy because the original is moved into the log entry next.
            declarations_[declaration.index] = declaration;
            entry.property = std::move(declaration);
            break;
        }
        case MsgSetInputPins: answer = answers_.setInputPins; break;
        case MsgKeepInputPins: answer = answers_.keepInputPins; break;
        case MsgKeepOutputPins: answer = answers_.keepOutputPins; break;
        case MsgPropertyChanged:
        case MsgDirectionBegin:
        case MsgDirectionEnd: break;
        default: break;  // an unknown code: the tally noted it
    }
    // Cases that stop early come here too, so a message 7 or 9 without a record is still logged,
    // just with no pin filled in. The entry is moved from, so this must stay its last use.
    if (logging_ && recording()) log_.push_back(std::move(entry));
    return answer;
}

}  // namespace kestrivox::host
