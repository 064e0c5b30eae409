// Fuzz target: bytes decoded into a sequence of host operations on the effect
// module (dlopened, built with the sanitizers): every operation of the table
// with arbitrary arguments, Process on buffers sized exactly as the pins the
// effect declared (so a write past a pin is a heap overflow), reloads. Besides
// the sanitizers' findings it aborts when finite input gives non-finite output
// or Process returns anything but 1.
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "module/host/qz_effect.h"

namespace {

using kestrivox::fuzz::FuzzInput;

// The three entry points of the loaded effect module. LLVMFuzzerInitialize fills them once and
// exits if one is missing, so the per-input code calls them without a null check.
struct Module {
    DefPropsFn defProps = nullptr;
    LoadEffectFn load = nullptr;
    UnLoadEffectFn unload = nullptr;
};
Module module;
// KESTRIVOX_FUZZ_TRACE=1 prints every operation (to replay a crash by hand).
bool trace = false;
// With tracing off the arguments are not evaluated. An argument must therefore not draw bytes from
// the fuzz input, or a traced replay would decode a different sequence of operations than the run
// that crashed.
#define TRACE(...) (trace ? std::fprintf(stderr, __VA_ARGS__) : 0)

// Aborting makes the fuzzer treat a broken rule like a sanitizer finding and keep the input that
// led to it.
[[noreturn]] void Fault(const char* what) {
    std::fprintf(stderr, "effect_ops_fuzzer: %s\n", what);
    std::abort();
}

// A host that keeps the pin table the effect declares and answers message 11.
class FuzzHost {
public:
    // The callback carries no host pointer of its own, so it finds the host through `current`.
    // That must be set before a call into the effect that can call back.
    static int32_t Callback(QZEffect* effect, int32_t code, int32_t a, intptr_t b) {
        (void)effect;
        return current->Handle(code, a, b);
    }
    // Points at the host_ inside the live Driver. ~Driver unloads the effect in its body, before
    // host_ is destroyed, so callbacks made during the unload still reach a live object.
    static FuzzHost* current;

    // The frame size serves twice: it is the answer to MsgGetSetting and the length Process uses
    // for its buffers. The two must agree for the exact pin sizes to mean anything.
    int32_t frameSize = 1024;
    int32_t sampleRate = 48000;
    std::vector<PinInfo> pins;

    int32_t Handle(int32_t code, int32_t a, intptr_t b) {
        switch (code) {
            case MsgGetSetting: return a == SettingFrameSize ? frameSize : a == SettingSampleRate ? sampleRate : 0;
            case MsgSetOutputPins:
                if (a < 0 || a > 4096) Fault("message 3 with an impossible pin count");
                // A new count drops the old descriptions and leaves zeroed records, so the effect
                // has to declare the count first and then describe the pins one by one with
                // message 7.
                pins.assign(static_cast<std::size_t>(a), PinInfo{});
                return 0;
            case MsgSetOutputPinInfo:
                if (a < 0 || static_cast<std::size_t>(a) >= pins.size() || b == 0) Fault("message 7 for no pin");
                std::memcpy(&pins[static_cast<std::size_t>(a)], reinterpret_cast<const void*>(b), sizeof(PinInfo));
                return 0;
            case MsgGetOutputPinInfo:
                if (a < 0 || static_cast<std::size_t>(a) >= pins.size() || b == 0) Fault("message 9 for no pin");
                std::memcpy(reinterpret_cast<void*>(b), &pins[static_cast<std::size_t>(a)], sizeof(PinInfo));
                return 0;
            case MsgDeclareProperty: {
                // Copy the record and its block as a host would, so a bad block address shows.
                PropertyRecord record;
                std::memcpy(&record, reinterpret_cast<const void*>(b), sizeof record);
                if (record.block != nullptr) {
                    // The block starts with two 32-bit values, read here as its kind and its size
                    // in bytes.
                    int32_t head[2];
                    std::memcpy(head, record.block, sizeof head);
                    // Only sizes from 1 to 4095 are copied. Anything else gives an empty vector,
                    // so a wild size cannot turn into a huge allocation in the harness.
                    std::vector<uint8_t> copy(static_cast<std::size_t>(head[1] > 0 && head[1] < 4096 ? head[1] : 0));
                    if (!copy.empty()) std::memcpy(copy.data(), record.block, copy.size());
                    if (head[0] == BlockKindList) {
                        ListBlock list;
                        std::memcpy(&list, record.block, sizeof list);
                        for (int32_t i = 0; i < list.count && i < 64; ++i) {
                            ListItem item;
                            std::memcpy(&item, &list.items[i], sizeof item);
                            // The volatile read forces the load to happen although the value is
                            // unused, so a dangling value pointer shows here.
                            volatile int32_t value = *item.value;
                            (void)value;
                        }
                    }
                }
                return 0;
            }
            default: return 0;
        }
    }
};
FuzzHost* FuzzHost::current = nullptr;

// Samples since the last non-finite input sample: after three blocks and a
// frame of finite input, every output must be finite again.
constexpr int64_t SettleSamples = 3 * 1024;

// Owns one effect instance and its host, and turns input bytes into calls. It must stay at one
// address, because FuzzHost::current points into it.
class Driver {
public:
    explicit Driver(FuzzInput& in) : in_(in) {}
    ~Driver() { Unload(); }

    // Serves both the first load and reloads. The old instance goes first, so at most one effect
    // is alive per Driver.
    void Load() {
        Unload();
        const int32_t frames[] = {0, 1, 7, 64, 256, 1023, 1024, 1025, 3000};
        const int32_t rates[] = {0, 1, 8000, 44100, 48000, 96000, 192000, 768000};
        // 200 of the 256 byte values pick a listed edge case; the rest give 0 to 4999. The rate
        // below can instead become any 32-bit value, negative ones included.
        host_.frameSize = in_.Byte() < 200 ? in_.Pick(frames) : static_cast<int32_t>(in_.U16() % 5000);
        host_.sampleRate = in_.Byte() < 200 ? in_.Pick(rates) : in_.I32();
        host_.pins.clear();
        // Set before the load call, since the effect receives the callback there and may use it at
        // once.
        FuzzHost::current = &host_;
        effect_ = module.load(&FuzzHost::Callback, in_.I32(), in_.I32());
        TRACE("LoadEffect: frame size %d, rate %d\n", host_.frameSize, host_.sampleRate);
        // A refused load leaves effect_ null, and the next Step tries another load instead of an
        // operation.
        if (effect_ == nullptr) return;
        // The host learns the initial pins through GetPinInfo.
        for (int32_t pin = 0; pin < 4096; ++pin) {
            PinInfo info;
            // The fill pattern is a marker: if pinType still holds it after the call, the effect
            // wrote nothing for this index and the list of pins has ended.
            std::memset(&info, 0xA5, sizeof info);
            const int32_t before = info.pinType;
            effect_->GetPinInfo(pin, PinOutput, &info);
            if (info.pinType == before) break;
            host_.pins.push_back(info);
        }
        effect_->Reset();
        finiteRun_ = 0;
    }

    void Unload() {
        if (effect_ != nullptr) module.unload(effect_);
        effect_ = nullptr;
    }

    void Step() {
        if (effect_ == nullptr) {
            Load();
            return;
        }
        FuzzHost::current = &host_;
        // Values 0 and 1 both run Process, giving it about twice the weight of the other
        // operations. The default branch is reached only by 16.
        switch (in_.Byte() % 17) {
            case 0:
            case 1: Process(); break;
            case 2: SetProperty(); break;
            case 3: {
                unsigned char value[16];
                effect_->GetProperty(SmallOrRaw(8), in_.Byte() % 8 == 0 ? nullptr : value);
                break;
            }
            case 4: {
                PinInfo info{};
                const int32_t pin = SmallOrRaw(12), direction = SmallOrRaw(3);
                const int32_t result = effect_->GetPinInfo(pin, direction, in_.Byte() % 8 == 0 ? nullptr : &info);
                // The expected result depends on the direction alone: 0 for 0, 1 for 1 and -1
                // otherwise, even when the pin number is absurd or the record pointer is null.
                if (result != (direction == 0 ? 0 : direction == 1 ? 1 : -1)) Fault("GetPinInfo result");
                break;
            }
            case 5: {
                auto name = std::make_unique<char[]>(17);  // the longest name and its zero, exactly
                if (!effect_->GetPinName(SmallOrRaw(12), SmallOrRaw(3), in_.Byte() % 8 == 0 ? nullptr : name.get())) {
                    Fault("GetPinName returned false");
                }
                break;
            }
            case 6: {
                const int32_t sizes[] = {0, 1, 2, 7, 64, 1023, 1024, 1025, 4096, 44100, 65536};
                const int32_t size = in_.Byte() < 200 ? in_.Pick(sizes) : in_.I32();
                const int32_t flag = SmallOrRaw(3);
                // Only flag 1 changes the host's own size, and it does so before the call, so a
                // query from inside FrameSizeChanged already gets the new value. With other flags
                // the effect hears a size that Process will not use.
                if (flag == 1) host_.frameSize = size;
                TRACE("FrameSizeChanged(%d, %d)\n", size, flag);
                effect_->FrameSizeChanged(size, flag);
                break;
            }
            case 7: {
                const int32_t rates[] = {0, 1, 44100, 48000, 96000, 192000, 768000, -1};
                const int32_t rate = in_.Byte() < 200 ? in_.Pick(rates) : in_.I32();
                const int32_t flag = SmallOrRaw(3);
                if (flag == 1) host_.sampleRate = rate;
                TRACE("SampleRateChanged(%d, %d)\n", rate, flag);
                effect_->SampleRateChanged(rate, flag);
                break;
            }
            case 8:
                TRACE("Reset\n");
                effect_->Reset();
                // After a reset the count of finite samples starts again, so outputs go unchecked
                // until enough new input has passed.
                finiteRun_ = 0;
                break;
            case 9: effect_->DeclareProperties(); break;
            case 10:
                effect_->ChangeInputPins(in_.I32(), in_.I32());
                effect_->ChangeOutputPins(in_.I32(), in_.I32());
                effect_->KeepInputPins();
                effect_->KeepOutputPins();
                break;
            case 11:
                effect_->HostHook1();
                effect_->HostHook2();
                effect_->HostHook3(in_.I32());
                effect_->HostHook4(in_.I32(), 0, 0, 0, 0, 0, in_.I32());
                effect_->HostHook5(in_.I32(), in_.I32());
                effect_->HostHook6();
                effect_->HostHook7();
                effect_->HostHook8(in_.I32(), 0, 0);
                effect_->HostHook9(in_.I32(), 0, 0);
                effect_->HostHook10(in_.I32(), 0, 0, 0, 0, 0, 0, 0, 0, 0, in_.I32());
                effect_->HostHook11(in_.I32(), 0, 0, 0);
                break;
            case 12: {
                // Exactly 12 bytes on the heap, so a longer name, its zero included, is a heap
                // overflow the sanitizer reports.
                auto name = std::make_unique<char[]>(12);
                effect_->GetEffectName(name.get());
                break;
            }
            case 13: Load(); break;
            case 14: {
                // A direct route to valid small counts, 1 to 12, which the arbitrary values of
                // SetProperty would reach less often.
                const int32_t count = 1 + in_.Byte() % 12;
                TRACE("SetProperty(0, %d)\n", count);
                effect_->SetProperty(0, &count, 0);
                break;
            }
            case 15: {
                const uint8_t layout = in_.Byte() % 2;
                TRACE("SetProperty(2, %u)\n", layout);
                effect_->SetProperty(2, &layout, 0);
                break;
            }
            default: {
                const int32_t speed = in_.Byte() % 4;
                TRACE("SetProperty(5, %d)\n", speed);
                effect_->SetProperty(5, &speed, 0);
                break;
            }
        }
    }

private:
    // Mostly gives indexes at or just around the valid ones: for range 3, a choice of 229 gives
    // 229 % 5 - 1 = 3, and 230 or more gives a raw 32-bit value.
    int32_t SmallOrRaw(int32_t range) {
        const uint8_t choice = in_.Byte();
        if (choice < 230) return static_cast<int32_t>(choice % (range + 2)) - 1;  // -1 to range
        return in_.I32();
    }

    void SetProperty() {
        const int32_t index = SmallOrRaw(7);
        // Eight bytes hold either an int or a double. The value's kind is drawn separately from
        // the index, so a property can receive bits meant for another type.
        unsigned char value[8];
        const uint8_t kind = in_.Byte() % 4;
        if (kind == 0) {  // raw bytes: any int, any double bit pattern
            const uint64_t bits = in_.U64();
            std::memcpy(value, &bits, sizeof bits);
        } else if (kind == 1) {
            const double picks[] = {-90.0, 90.0,   0.0,      -0.0,      100.0, 150.0,  -1.0,
                                    1e308, -1e308, INFINITY, -INFINITY, NAN,   5e-324, 0.5};
            const double d = in_.Pick(picks);
            std::memcpy(value, &d, sizeof d);
        } else {
            const int32_t picks[] = {0, 1, 2, 3, 4, 7, 500, 501, -1, 1000, INT32_MIN, INT32_MAX};
            const int32_t i = in_.Pick(picks);
            // The int covers only the first four bytes; clearing the rest keeps all eight defined
            // for whoever reads them as a double.
            std::memset(value, 0, sizeof value);
            std::memcpy(value, &i, sizeof i);
        }
        // Hundreds of microphones make every later step slow; let few inputs keep them.
        if (index == 0) {
            int32_t count;
            std::memcpy(&count, value, sizeof count);
            if ((count > 16 || count < -16) && in_.Byte() % 8 != 0) {
                // The unsigned remainder folds negatives into 0 to 15 too: 500 becomes 4 and -17
                // becomes 15. One in eight oversized counts passes unchanged.
                count = static_cast<int32_t>(static_cast<uint32_t>(count) % 16u);
                std::memcpy(value, &count, sizeof count);
            }
        }
        const bool null = in_.Byte() % 16 == 0;
        double d;
        int32_t i;
        std::memcpy(&d, value, sizeof d);
        std::memcpy(&i, value, sizeof i);
        TRACE("SetProperty(%d, %s int %d / double %.17g / byte %u)\n", index, null ? "null" : "", i, d, value[0]);
        effect_->SetProperty(index, null ? nullptr : value, in_.I32());
    }

    // Values a pin carries in a frame of `frames` samples.
    static int64_t PinValues(const PinInfo& info, int32_t frames) {
        // Frame pins follow the host's current frame size; other pins have a fixed declared count,
        // with negative counts taken as empty.
        if (info.pinType == PinTypeFrame) return frames;
        return info.valueCount > 0 ? info.valueCount : 0;
    }

    void Process() {
        const int32_t frames = host_.frameSize;
        if (frames < 0) return;  // no host hands a negative frame
        int64_t total = frames;
        for (const PinInfo& p : host_.pins) total += PinValues(p, frames);
        // The limit is 262144 doubles, input included. With frames of 1024, 255 frame pins just
        // fit and one more skips the call.
        if (total > (int64_t{1} << 18)) return;  // more than this host holds
        // Serial pin sizes follow the declared count; the host refuses a frame the pins cannot hold.
        int32_t micCount = 0;
        // Starts at zero so the comparison below has a defined value even if the effect writes
        // nothing. With layout 1, four microphones and 1024 samples, pin 0 must declare 4096
        // values.
        effect_->GetProperty(0, &micCount);
        uint8_t layout = 0;
        effect_->GetProperty(2, &layout);
        if (layout == 1 && !host_.pins.empty() &&
            PinValues(host_.pins[0], frames) != static_cast<int64_t>(micCount) * frames) {
            Fault("the Serial pin's declared size is not microphones x frame");
        }
        std::vector<double> input(static_cast<std::size_t>(frames));
        const uint8_t shape = in_.Byte();
        // Cleared by the negated comparison in the loop, which also catches NaN, since NaN fails
        // every ordered comparison.
        bool finite = true;
        for (int32_t i = 0; i < frames; ++i) {
            double x;
            // One shape in four starts with up to 64 raw bit patterns. The remaining samples are a
            // sine of amplitude 0.5, so long frames cost few input bytes.
            if (shape % 4 == 0 && i < 64) {
                x = in_.RawDouble();
            } else {
                x = std::sin(0.01 * (i + shape)) * 0.5;
            }
            // Finite and far from overflow: the block sums of 2048 values times
            // the filter's gain stay finite (larger finite values may overflow).
            if (!(std::fabs(x) <= 1e280)) finite = false;
            input[static_cast<std::size_t>(i)] = x;
        }
        // Exactly sized buffers: one value past a pin is a heap overflow.
        std::vector<std::unique_ptr<double[]>> buffers;
        // Sized up front because `outputs` stores addresses of these elements; growing the vector
        // later would leave them dangling.
        std::vector<PinData> data(host_.pins.size());
        std::vector<PinData*> outputs(host_.pins.size());
        const uint8_t nullMask = in_.Byte();
        for (std::size_t pin = 0; pin < host_.pins.size(); ++pin) {
            const int64_t n = PinValues(host_.pins[pin], frames);
            buffers.push_back(std::make_unique<double[]>(static_cast<std::size_t>(n > 0 ? n : 0) + 0));
            // The top bit switches nulling on and the low seven bits select pins modulo 7: 0x81
            // nulls pins 0, 7, 14 and so on.
            const bool null = (nullMask & 0x80) != 0 && (nullMask >> (pin % 7)) & 1;
            data[pin].data = null || n == 0 ? nullptr : buffers.back().get();
            outputs[pin] = &data[pin];
        }
        PinData inputData{input.data()};
        PinData* inputs[1] = {&inputData};
        const int32_t result = effect_->Process(inputs, outputs.data(), in_.I32());
        TRACE("Process(%d frames, %s input, null mask %02x), %zu pins\n", frames,
              finite ? "normal" : "non-finite or huge", nullMask, host_.pins.size());
        if (result != 1) Fault("Process returned something other than 1");
        // Outputs that depend on three blocks of finite input only must be finite.
        const bool settled = finite && finiteRun_ >= SettleSamples;
        // `settled` was computed before this update, so it counts earlier samples only. With
        // frames of 1024, three finite calls reach 3072 and the fourth is the first one checked.
        finiteRun_ = finite ? finiteRun_ + frames : 0;
        if (!settled) return;
        for (std::size_t pin = 0; pin < host_.pins.size(); ++pin) {
            // Pins without a buffer have nothing to read, and value pins are exempt from the
            // finite check.
            if (data[pin].data == nullptr || host_.pins[pin].pinType == PinTypeValue) continue;
            const int64_t n = PinValues(host_.pins[pin], frames);
            for (int64_t i = 0; i < n; ++i) {
                if (!std::isfinite(data[pin].data[i])) {
                    std::fprintf(stderr, "pin %zu value %lld is %g after %lld samples of finite input\n", pin,
                                 static_cast<long long>(i), data[pin].data[i],
                                 static_cast<long long>(finiteRun_ - frames));
                    Fault("finite input gave a non-finite output");
                }
            }
        }
    }

    // Held by reference, so the FuzzInput must outlive the Driver.
    FuzzInput& in_;
    FuzzHost host_;
    QZEffect* effect_ = nullptr;
    // Finite input samples processed since the last load, reset or frame with a bad sample;
    // compared with SettleSamples.
    int64_t finiteRun_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    (void)argc, (void)argv;
    // Being set is enough; the variable's content is not looked at.
    trace = std::getenv("KESTRIVOX_FUZZ_TRACE") != nullptr;
    const char* path = std::getenv("KESTRIVOX_FUZZ_MODULE");
    // Without the environment variable, the path comes from the macro of the same name, which the
    // build has to define as a string.
    if (path == nullptr) path = KESTRIVOX_FUZZ_MODULE;
    // RTLD_NOW resolves the module's symbols here, so an unresolved one stops the start-up instead
    // of failing in the middle of a run.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "effect_ops_fuzzer: cannot open %s: %s\n", path, dlerror());
        std::exit(2);
    }
    module.defProps = reinterpret_cast<DefPropsFn>(dlsym(handle, ExportDefProps));
    module.load = reinterpret_cast<LoadEffectFn>(dlsym(handle, ExportLoadEffect));
    module.unload = reinterpret_cast<UnLoadEffectFn>(dlsym(handle, ExportUnLoadEffect));
    if (module.defProps == nullptr || module.load == nullptr || module.unload == nullptr) {
        std::fprintf(stderr, "effect_ops_fuzzer: %s lacks an export\n", path);
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    {
        char name[12];
        int32_t typeCode = 0;
        int32_t words[5] = {};
        // Called before an instance exists, with and without the array of words, so both forms of
        // the query are covered.
        module.defProps(name, &typeCode, in.Byte() % 2 == 0 ? words : nullptr);
    }
    // Declared after `in`, hence destroyed before it; the destructor unloads the effect, so no
    // instance carries over to the next input.
    Driver driver(in);
    driver.Load();
    // The cap of 96 steps bounds the time one long input can take; a short one ends when its bytes
    // run out.
    for (int step = 0; step < 96 && !in.empty(); ++step) driver.Step();
    return 0;
}
