// The reference host: creates one effect, answers its messages as a real host
// would, records every message, and owns the pin buffers it hands to Process.
#ifndef KESTRIVOX_HOST_REFERENCE_HOST_H
#define KESTRIVOX_HOST_REFERENCE_HOST_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/message_log.h"
#include "host/message_tally.h"
#include "host/module_library.h"
#include "host/pin_buffers.h"
#include "module/host/qz_effect.h"

namespace kestrivox::host {

// The host's answers to the messages whose answer goes back to the effect's caller.
struct HostAnswers {
    int32_t setInputPins = 0;    // message 2
    int32_t setOutputPins = 0;   // message 3
    int32_t keepInputPins = 0;   // message 129
    int32_t keepOutputPins = 0;  // message 130
};

// What the host keeps of the messages. Both count them and check the rules
// of host/message_tally.h.
enum class MessageSink {
    Record,  // also every message in order, with copies of its records, and problems in words
    Count,   // only the counts and the problem count: handling a message allocates nothing
             // (the pin table still follows messages 3 and 7, growing only past its largest size)
};

inline constexpr int32_t DefaultFrameSize = 1024;
inline constexpr int32_t DefaultSampleRate = 48000;

// One instance hosts one effect. Operations of one instance are called from one
// thread at a time; different instances may run on different threads at once.
class ReferenceHost {
public:
    ReferenceHost();
    ~ReferenceHost();  // unloads the effect
    ReferenceHost(const ReferenceHost&) = delete;
    ReferenceHost& operator=(const ReferenceHost&) = delete;

    // ---- settings; frame size and sample rate are what message 11 answers ----
    void SetInitialFrameSize(int32_t frames) { frameSize_ = frames; }  // before Load
    void SetInitialSampleRate(int32_t rate) { sampleRate_ = rate; }    // before Load
    int32_t frameSize() const { return frameSize_; }
    int32_t sampleRate() const { return sampleRate_; }
    HostAnswers& answers() { return answers_; }

    // ---- life of the effect ----
    // Creates the effect through the module's LoadEffect with this host's
    // callback, then reads its output pins through GetPinInfo. False with
    // `error` set when LoadEffect returns null.
    bool Load(const ModuleLibrary& module, std::string& error, int32_t param1 = 0, int32_t param2 = 0);
    bool Load(LoadEffectFn load, UnLoadEffectFn unload, std::string& error, int32_t param1 = 0, int32_t param2 = 0);
    // Hosts an effect the caller made and keeps owning (in-process test effects):
    // sets its hostCallback. Unload detaches without destroying it.
    void Attach(QZEffect* effect);
    void Unload();
    QZEffect* effect() const { return effect_; }

    // ---- the effect's operations, called on behalf of the host ----
    std::array<char, 12> EffectNameBytes();
    std::string EffectName();
    void Reset();
    void DeclareProperties();
    void SetProperty(int32_t index, const void* value);
    void SetPropertyInt(int32_t index, int32_t value) { SetProperty(index, &value); }
    void SetPropertyDouble(int32_t index, double value) { SetProperty(index, &value); }
    void SetPropertyByte(int32_t index, uint8_t value) { SetProperty(index, &value); }
    int32_t GetProperty(int32_t index, void* value);
    int32_t GetPropertyInt(int32_t index);
    double GetPropertyDouble(int32_t index);
    uint8_t GetPropertyByte(int32_t index);
    // The name GetPinName wrote, or nothing when it wrote none (or returned false).
    std::optional<std::string> PinName(int32_t pin, int32_t direction);
    int32_t GetPinInfo(int32_t pin, int32_t direction, PinInfo& info);
    // Changes the host's setting and tells the effect (FrameSizeChanged /
    // SampleRateChanged with `flag`); a flag other than 1 leaves the setting.
    void SetFrameSize(int32_t frames, int32_t flag = 1);
    void SetSampleRate(int32_t rate, int32_t flag = 1);
    // Rebuilds the output pin table from GetPinInfo (pins 0, 1, ... until the
    // effect writes nothing).
    void QueryOutputPins();

    // ---- what the effect told the host ----
    // Every message in order. Logging during Process allocates only when the
    // reserved headroom (1024 entries after PreparePins and ClearLog) runs out.
    const MessageLog& log() const { return log_; }
    void ClearLog();
    void SetLogging(bool on) { logging_ = on; }
    // Record (the default) or Count. Counting keeps no log, no declarations
    // and no problems in words (problemCount and the tally say what broke).
    void SetMessageSink(MessageSink sink) { sink_ = sink; }
    MessageSink messageSink() const { return sink_; }
    // Counts per code and property, and the rule checks, in either sink.
    const MessageTally& tally() const { return tally_; }
    MessageTally& tally() { return tally_; }
    const std::vector<PinInfo>& outputPins() const { return outputPins_; }
    // The latest declaration per property index.
    const std::map<int32_t, PropertyDeclaration>& declarations() const { return declarations_; }
    // Messages the host could not make sense of (unknown code, pin out of range, ...).
    const std::vector<std::string>& problems() const { return problems_; }

    // ---- pins and processing ----
    // Sizes the pin buffers from the output pin table. Process does this itself
    // when the pins changed; call it beforehand to keep Process allocation-free.
    void PreparePins();
    // Frame pins keep room for at least `frames` values, so Process with any
    // frame count up to it re-sizes nothing: a host whose callers pick the
    // count per call (LV2's run) reserves its largest call once. [allocates]
    void ReserveFrames(int32_t frames);
    void SetOutputPinNull(int32_t pin, bool null);
    // Hands `input` (frames doubles) as input pin 0 and the host's buffers as
    // outputs to effect->Process; returns its result. A frame count other than
    // the current frame size first calls SetFrameSize(frames). The direction
    // pin is set to NaN before the call, so DirectionValue shows whether it was written.
    int32_t Process(const double* input, int32_t frames);

    std::span<const double> OutputPin(int32_t pin) const { return buffers_.Output(pin); }
    // From the output pin table: Serial when pin 0 is the Serial block.
    bool serialLayout() const;
    int32_t micCount() const;
    int32_t directionPin() const;  // the output pin of type PinTypeValue, or -1
    // Microphone `mic`'s samples of the last Process call, in either layout.
    std::span<const double> MicOutput(int32_t mic) const;
    double DirectionValue() const;  // NaN when there is no direction pin or it was not written

    // The message function every ReferenceHost hands to its effect.
    static int32_t Callback(QZEffect* effect, int32_t code, int32_t a, intptr_t b);

private:
    friend class ActiveHostScope;
    int32_t HandleMessage(int32_t code, int32_t a, intptr_t b);
    void Register();
    void Deregister();
    void Note(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool recording() const { return sink_ == MessageSink::Record; }
    void EnsureLogHeadroom();

    int32_t frameSize_ = DefaultFrameSize;
    int32_t sampleRate_ = DefaultSampleRate;
    HostAnswers answers_;

    QZEffect* effect_ = nullptr;
    UnLoadEffectFn unload_ = nullptr;  // null for an attached effect

    bool logging_ = true;
    MessageSink sink_ = MessageSink::Record;
    MessageTally tally_;
    MessageLog log_;
    std::vector<PinInfo> outputPins_;
    std::map<int32_t, PropertyDeclaration> declarations_;
    std::vector<std::string> problems_;

    PinBuffers buffers_;
    std::vector<PinInfo> sizedPins_;  // PreparePins' working copy, kept so a re-size reuses it
    int32_t reservedFrames_ = 0;
    bool pinsDirty_ = true;
    int32_t preparedFrameSize_ = -1;
};

}  // namespace kestrivox::host

#endif  // KESTRIVOX_HOST_REFERENCE_HOST_H
