// One LV2 plug-in instance: the effect module loaded in a reference host with
// a fixed number of microphones, driven from LV2 ports.
#ifndef KESTRIVOX_LV2_ARRAY_PLUGIN_H
#define KESTRIVOX_LV2_ARRAY_PLUGIN_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/module_library.h"
#include "host/reference_host.h"
#include "lv2/effect_panel.h"
#include "lv2/ports.h"

namespace kestrivox::lv2 {

// Samples handed to the effect per Process call at most; a longer run is cut
// into calls of this size. The pin buffers are made for it once.
inline constexpr uint32_t MaxFramesPerCall = 4096;

class ArrayPlugin {
public:
    // Loads the module at `modulePath` and creates one effect with `mics`
    // microphones at `rate` Hz. Null, with `error` set, when anything fails.
    // [host: instantiation thread; allocates]
    static std::unique_ptr<ArrayPlugin> Create(const std::string& modulePath, int32_t mics, int32_t rate,
                                               std::string& error);
    ~ArrayPlugin();  // the effect goes before its library
    ArrayPlugin(const ArrayPlugin&) = delete;
    ArrayPlugin& operator=(const ArrayPlugin&) = delete;

    // [host: any thread while run is not running; no allocation]
    void Connect(uint32_t port, void* data);
    // Clears the stream (Reset); the settings stay. [host: instantiation thread; no allocation]
    void Activate();
    // Applies changed control inputs, then runs `frames` samples (any count,
    // 0 included) and writes the control outputs. [audio thread: no allocation, no lock]
    void Run(uint32_t frames);

    int32_t mics() const { return mics_; }

private:
    ArrayPlugin() = default;
    void ApplyControls();
    void WriteControlOutputs();

    // Declared first, destroyed last: the host unloads the effect before the library closes.
    std::unique_ptr<host::ModuleLibrary> module_;
    std::unique_ptr<host::ReferenceHost> host_;
    EffectPanel panel_;
    int32_t mics_ = 0;
    double aliasDistance_ = 0.0;
    double direction_ = 0.0;  // the direction the effect reported last

    // LV2 port buffers, as connected.
    const float* directionIn_ = nullptr;
    const float* spacingIn_ = nullptr;
    const float* sweepIn_ = nullptr;
    float* directionOut_ = nullptr;
    float* aliasOut_ = nullptr;
    float* latencyOut_ = nullptr;
    const float* input_ = nullptr;
    std::vector<float*> micOut_;

    // The control values last handed to the effect (NaN: none yet).
    float appliedDirection_;
    float appliedSpacing_;
    float appliedSweep_;

    std::vector<double> inputChunk_;  // MaxFramesPerCall doubles
};

}  // namespace kestrivox::lv2

#endif  // KESTRIVOX_LV2_ARRAY_PLUGIN_H
