/*
 * Drives one effect from LV2 ports: Connect only stores buffer pointers, and Run reads and writes
 * through them. Each Run first hands over the controls that changed, then feeds the audio in
 * bounded chunks, converting between the ports' floats and the effect's doubles. Create does the
 * loading and buffer sizing and sets host_ last, so the other methods rely on an instance it
 * returned. The applied values remember what each control port last supplied, and direction_
 * carries the effect's latest direction to its output port.
 */
#include "lv2/array_plugin.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/effect_facts.h"

namespace kestrivox::lv2 {

namespace {

constexpr float NoValue = std::numeric_limits<float>::quiet_NaN();

// A control input that changed since it was last applied. A non-finite value
// (a host's NaN or infinity) is not a setting: the effect keeps the last one.
bool Changed(const float* port, float applied) {
    if (port == nullptr) return false;
    float value = *port;
    // A NaN `applied` equals nothing, so the first finite value counts as a change, even 0.
    return std::isfinite(value) && !(value == applied);
}

}  // namespace

std::unique_ptr<ArrayPlugin> ArrayPlugin::Create(const std::string& modulePath, int32_t mics, int32_t rate,
                                                 std::string& error) {
    std::unique_ptr<ArrayPlugin> plugin(new ArrayPlugin());
    plugin->module_ = host::ModuleLibrary::Open(modulePath, error);
    if (plugin->module_ == nullptr) return nullptr;

    // Declared after `plugin`, so on an early return this host is destroyed first, while the
    // library in module_ is still open.
    auto host = std::make_unique<host::ReferenceHost>();
    host->SetInitialFrameSize(static_cast<int32_t>(MaxFramesPerCall));
    host->SetInitialSampleRate(rate);
    if (!host->Load(*plugin->module_, error)) {
        error = "module '" + modulePath + "': " + error;
        return nullptr;
    }
    host->DeclareProperties();
    if (!FindPanel(*host, plugin->panel_, error)) {
        error = "module '" + modulePath + "': " + error;
        return nullptr;
    }
    host->SetPropertyInt(plugin->panel_.mics, mics);
    // The count is checked both as a property and as the host's own number, since Run asks for
    // outputs up to mics_ - 1.
    if (host->GetPropertyInt(plugin->panel_.mics) != mics || host->micCount() != mics) {
        error = "module '" + modulePath + "' does not take " + std::to_string(mics) + " microphones";
        return nullptr;
    }
    // From here on the audio thread only: nothing is recorded, nothing re-sized.
    host->SetLogging(false);
    host->ReserveFrames(static_cast<int32_t>(MaxFramesPerCall));
    host->Reset();

    plugin->aliasDistance_ = host->GetPropertyDouble(plugin->panel_.alias);
    plugin->direction_ = host->GetPropertyDouble(plugin->panel_.direction);
    plugin->mics_ = mics;
    // Null marks an output that is not connected; sizing the table here lets Connect store
    // pointers without allocating.
    plugin->micOut_.assign(static_cast<std::size_t>(mics), nullptr);
    plugin->inputChunk_.assign(MaxFramesPerCall, 0.0);
    plugin->appliedDirection_ = plugin->appliedSpacing_ = plugin->appliedSweep_ = NoValue;
    plugin->host_ = std::move(host);
    return plugin;
}

ArrayPlugin::~ArrayPlugin() { host_.reset(); }

void ArrayPlugin::Connect(uint32_t port, void* data) {
    auto* samples = static_cast<float*>(data);
    switch (port) {
        case PortDirection: directionIn_ = samples; return;
        case PortSpacing: spacingIn_ = samples; return;
        case PortSweep: sweepIn_ = samples; return;
        case PortCurrentDirection: directionOut_ = samples; return;
        case PortAliasDistance: aliasOut_ = samples; return;
        case PortLatency: latencyOut_ = samples; return;
        case PortInput: input_ = samples; return;
        // With 4 microphones PortCount is 11: ports 7 to 10 land in micOut_[0] to micOut_[3], and
        // higher ones are ignored.
        default:
            if (port >= PortFirstMic && port < PortCount(mics_)) micOut_[port - PortFirstMic] = samples;
            return;
    }
}

void ArrayPlugin::Activate() { host_->Reset(); }

void ArrayPlugin::ApplyControls() {
    if (Changed(directionIn_, appliedDirection_)) {
        appliedDirection_ = *directionIn_;
        host_->SetPropertyDouble(panel_.direction, static_cast<double>(appliedDirection_));
        // Read back, because the effect may hold another value than the one asked for.
        direction_ = host_->GetPropertyDouble(panel_.direction);
    }
    if (Changed(spacingIn_, appliedSpacing_)) {
        appliedSpacing_ = *spacingIn_;
        host_->SetPropertyDouble(panel_.spacing, static_cast<double>(appliedSpacing_));
    }
    if (Changed(sweepIn_, appliedSweep_)) {
        // The raw port value is kept, not the clamped one, so a port held at 5 sets speed 3 once
        // and not on every run.
        appliedSweep_ = *sweepIn_;
        // An enumeration: the nearest of None (0) to Fast (3).
        int32_t speed = static_cast<int32_t>(std::lround(std::clamp(appliedSweep_, 0.0f, 3.0f)));
        host_->SetPropertyInt(panel_.sweep, speed);
    }
}

void ArrayPlugin::WriteControlOutputs() {
    if (directionOut_ != nullptr) *directionOut_ = static_cast<float>(direction_);
    if (aliasOut_ != nullptr) *aliasOut_ = static_cast<float>(aliasDistance_);
    if (latencyOut_ != nullptr) *latencyOut_ = static_cast<float>(host::EffectLatency);
}

void ArrayPlugin::Run(uint32_t frames) {
    ApplyControls();
    for (uint32_t done = 0; done < frames;) {
        // 10000 frames run as 4096, 4096 and 1808. Outputs are written only within the current
        // chunk, so in a shared buffer the input of later chunks is still intact.
        uint32_t count = std::min(frames - done, MaxFramesPerCall);
        // Read the whole input first: a host may hand the same buffer as an output.
        for (uint32_t s = 0; s < count; ++s)
            inputChunk_[s] = input_ != nullptr ? static_cast<double>(input_[done + s]) : 0.0;
        host_->Process(inputChunk_.data(), static_cast<int32_t>(count));
        for (int32_t mic = 0; mic < mics_; ++mic) {
            float* out = micOut_[static_cast<std::size_t>(mic)];
            if (out == nullptr) continue;
            const double* samples = host_->MicOutput(mic).data();
            for (uint32_t s = 0; s < count; ++s) out[done + s] = static_cast<float>(samples[s]);
        }
        double value = host_->DirectionValue();
        // A non-finite report leaves the last finite direction in place for the output port.
        if (std::isfinite(value)) direction_ = value;
        done += count;
    }
    WriteControlOutputs();
}

}  // namespace kestrivox::lv2
