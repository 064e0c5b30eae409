// A deliberately broken effect module for the validator's own tests. It wraps
// the real effect (opened from KESTRIVOX_INNER_MODULE when this library is
// loaded), so its pins, properties and output are the real ones, and breaks
// exactly one rule in Process, chosen at build time:
//   FAULT_ALLOCATES      allocates and frees a block in every Process call
//   FAULT_WRITES_PAST    writes one value past the end of output pin 0
//   FAULT_RETURNS_NAN    puts a NaN into output pin 0 now and then
//   FAULT_CRASHES        dereferences a null output pin (crashes when the host nulls one)
//   FAULT_HANGS          never returns from a Process call of exactly 1 frame
//   FAULT_SHARES_STATE   lets a counter shared by all instances leak into output pin 0
//   FAULT_LATE_BY_ONE    delays output pin 0 by one more sample (finite, plausible, wrong)
//   FAULT_STEPS_EVERY_CALL  with the sweep on, moves the source one more degree at
//                        the start of every Process call (the rate then follows the frame size)
// The wrapper derives from QZEffect and forwards every operation; the inner
// effect's messages are relayed to the host as the wrapper's own.
#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "module/host/qz_effect.h"

#define FAULTY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct InnerModule {
    void* handle = nullptr;
    DefPropsFn defProps = nullptr;
    LoadEffectFn load = nullptr;
    UnLoadEffectFn unload = nullptr;
};
InnerModule inner;

// Opened with this library, so that no allocation of the loader falls inside
// the host's measurements of LoadEffect.
__attribute__((constructor)) void OpenInner() {
    inner.handle = dlopen(KESTRIVOX_INNER_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (inner.handle == nullptr) return;
    inner.defProps = reinterpret_cast<DefPropsFn>(dlsym(inner.handle, ExportDefProps));
    inner.load = reinterpret_cast<LoadEffectFn>(dlsym(inner.handle, ExportLoadEffect));
    inner.unload = reinterpret_cast<UnLoadEffectFn>(dlsym(inner.handle, ExportUnLoadEffect));
}

// The state FAULT_SHARES_STATE shares between instances: Process calls so far.
std::atomic<uint64_t> sharedCalls{0};

// Keeps the compiler from removing a matched allocation and release.
void* (*volatile allocate)(std::size_t) = std::malloc;
void (*volatile release)(void*) = std::free;

class FaultyEffect final : public QZEffect {
public:
    explicit FaultyEffect(HostCallback callback) { hostCallback = callback; }
    ~FaultyEffect() override {
        if (effect_ != nullptr) inner.unload(effect_);
    }

    // The inner effect finds its wrapper through the two words LoadEffect stores.
    bool Build() {
        const uint64_t self = reinterpret_cast<uintptr_t>(this);
        effect_ = inner.load(&FaultyEffect::Relay, static_cast<int32_t>(self & 0xFFFFFFFFu),
                             static_cast<int32_t>(self >> 32));
        if (effect_ == nullptr) return false;
        int32_t frames = 0;
        PinInfo info{};
        effect_->GetPinInfo(0, PinInput, &info);
        frames = info.valueCount;
        frameSize_ = frames;
        return true;
    }

    void GetEffectName(char* name) override { effect_->GetEffectName(name); }
    void Reset() override { effect_->Reset(); }
    int32_t Process(PinData** inputs, PinData** outputs, int32_t unused) override {
#if defined(FAULT_STEPS_EVERY_CALL)
        int32_t speed = 0;
        effect_->GetProperty(5, &speed);
        if (speed != 0) {
            double direction = 0.0;
            effect_->GetProperty(1, &direction);
            const double next = direction < 90.0 ? direction + 1.0 : -90.0;
            effect_->SetProperty(1, &next, 0);
        }
#endif
        const int32_t result = effect_->Process(inputs, outputs, unused);
        ++calls_;
#if defined(FAULT_ALLOCATES)
        void* block = allocate(256);
        release(block);
#elif defined(FAULT_WRITES_PAST)
        if (outputs[0]->data != nullptr) outputs[0]->data[PinValues(0)] = 0.0;
#elif defined(FAULT_RETURNS_NAN)
        if (outputs[0]->data != nullptr && frameSize_ > 0 && calls_ % 5 == 3) {
            outputs[0]->data[frameSize_ / 2] = std::numeric_limits<double>::quiet_NaN();
        }
#elif defined(FAULT_CRASHES)
        for (int32_t pin = 0; pin < 2; ++pin) {
            volatile double* data = outputs[pin]->data;
            if (data == nullptr) data[0] = 1.0;  // the fault: a null pin is written
        }
#elif defined(FAULT_SHARES_STATE)
        const uint64_t shared = sharedCalls.fetch_add(1);
        if (outputs[0]->data != nullptr && frameSize_ > 0)
            outputs[0]->data[0] += 1e-3 * static_cast<double>(shared % 3);
#elif defined(FAULT_LATE_BY_ONE)
        if (outputs[0]->data != nullptr && frameSize_ > 0) {
            double* data = outputs[0]->data;
            const double carried = carry_;
            carry_ = data[frameSize_ - 1];
            std::memmove(data + 1, data, sizeof(double) * static_cast<std::size_t>(frameSize_ - 1));
            data[0] = carried;
        }
#elif defined(FAULT_HANGS)
        if (frameSize_ == 1) {
            volatile uint64_t spin = 0;
            for (;;) spin = spin + 1;
        }
#endif
        return result;
    }
    void HostHook1() override { effect_->HostHook1(); }
    bool GetPinName(int32_t pin, int32_t direction, char* name) override {
        return effect_->GetPinName(pin, direction, name);
    }
    int32_t KeepInputPins() override { return effect_->KeepInputPins(); }
    int32_t KeepOutputPins() override { return effect_->KeepOutputPins(); }
    int32_t ChangeInputPins(int32_t a, int32_t b) override { return effect_->ChangeInputPins(a, b); }
    int32_t ChangeOutputPins(int32_t a, int32_t b) override { return effect_->ChangeOutputPins(a, b); }
    void SetProperty(int32_t index, const void* value, int32_t unused) override {
        effect_->SetProperty(index, value, unused);
    }
    int32_t GetProperty(int32_t index, void* value) override { return effect_->GetProperty(index, value); }
    int32_t GetPinInfo(int32_t pin, int32_t direction, PinInfo* info) override {
        return effect_->GetPinInfo(pin, direction, info);
    }
    void SampleRateChanged(int32_t rate, int32_t flag) override { effect_->SampleRateChanged(rate, flag); }
    void FrameSizeChanged(int32_t size, int32_t flag) override {
        effect_->FrameSizeChanged(size, flag);
        if (flag == 1) frameSize_ = size;
    }
    void DeclareProperties() override { effect_->DeclareProperties(); }

private:
    static int32_t Relay(QZEffect* from, int32_t code, int32_t a, intptr_t b) {
        const uint64_t self = static_cast<uint64_t>(static_cast<uint32_t>(from->hostParam1)) |
                              (static_cast<uint64_t>(static_cast<uint32_t>(from->hostParam2)) << 32);
        auto* wrapper = reinterpret_cast<FaultyEffect*>(static_cast<uintptr_t>(self));
        const int32_t answer = wrapper->hostCallback(wrapper, code, a, b);
        if (code == MsgGetSetting && a == SettingFrameSize) wrapper->frameSize_ = answer;
        return answer;
    }

    // Values output pin `pin` carries in this frame.
    int32_t PinValues(int32_t pin) {
        PinInfo info{};
        effect_->GetPinInfo(pin, PinOutput, &info);
        return info.pinType == PinTypeFrame ? frameSize_ : info.valueCount;
    }

    QZEffect* effect_ = nullptr;
    int32_t frameSize_ = 0;
    uint64_t calls_ = 0;
    double carry_ = 0.0;
};

}  // namespace

FAULTY_EXPORT void QZVORNDefProps(char* name, int32_t* typeCode, int32_t* description) {
    if (inner.defProps != nullptr) inner.defProps(name, typeCode, description);
}

FAULTY_EXPORT QZEffect* LoadEffect(HostCallback callback, int32_t param1, int32_t param2) {
    (void)param1, (void)param2;
    if (inner.load == nullptr) return nullptr;
    auto* effect = new (std::nothrow) FaultyEffect(callback);
    if (effect == nullptr) return nullptr;
    if (!effect->Build()) {
        delete effect;
        return nullptr;
    }
    return effect;
}

FAULTY_EXPORT int32_t UnLoadEffect(QZEffect* effect) {
    delete effect;
    return 1;
}
