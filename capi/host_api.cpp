// The C functions over the reference host: one handle, one effect.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>
#include <string>

#include "capi/host_handle.h"
#include "capi/kestrivox_host_c.h"
#include "capi/last_error.h"

using kestrivox::capi::Fail;
using kestrivox::capi::Guarded;

namespace {

// Relies on the property indices being contiguous. It must pass before PropertyTypes is indexed,
// as it is the only bound on that lookup.
bool KnownProperty(int32_t index) { return index >= KestrivoxPropMicCount && index <= KestrivoxPropSweep; }

// The value each property holds, by index: the effect reads and writes
// exactly that many bytes, so a value of another type is refused before it
// reaches the effect.
enum class ValueType { Int32, Double, Byte };
// The position is the property index, so the entries must stay in the order of the constants.
constexpr ValueType PropertyTypes[] = {
    ValueType::Int32,   // KestrivoxPropMicCount
    ValueType::Double,  // KestrivoxPropDirection
    ValueType::Byte,    // KestrivoxPropLayout
    ValueType::Double,  // KestrivoxPropSpacing
    ValueType::Double,  // KestrivoxPropAliasDistance
    ValueType::Int32,   // KestrivoxPropSweep
};
// Catches an entry added or dropped on one side only; it cannot notice two entries that were
// swapped.
static_assert(std::size(PropertyTypes) == KestrivoxPropSweep + 1);

// Declared without a body, so a property accessor for a type other than the three below does not
// build.
template <class T>
constexpr ValueType TypeOf();
template <>
constexpr ValueType TypeOf<int32_t>() {
    return ValueType::Int32;
}
template <>
constexpr ValueType TypeOf<double>() {
    return ValueType::Double;
}
template <>
constexpr ValueType TypeOf<uint8_t>() {
    return ValueType::Byte;
}

const char* TypeName(ValueType type) {
    switch (type) {
        case ValueType::Int32: return "an int32";
        case ValueType::Double: return "a double";
        case ValueType::Byte: return "a byte";
    }
    // Reached only by a value outside the enumeration; the switch has no default.
    return "?";
}

// Argument error unless `index` names a property whose value is a T.
template <class T>
int32_t CheckProperty(int32_t index, const char* what) {
    if (!KnownProperty(index))
        return Fail(KestrivoxErrArgument, std::string(what) + ": no property " + std::to_string(index));
    const ValueType held = PropertyTypes[index];
    // Passing an int32 for property 1 is refused with "set property: property 1 holds a double,
    // not an int32".
    if (held != TypeOf<T>())
        return Fail(KestrivoxErrArgument, std::string(what) + ": property " + std::to_string(index) + " holds " +
                                              TypeName(held) + ", not " + TypeName(TypeOf<T>()));
    return KestrivoxOk;
}

// Covers a null handle, a handle without a host and a host without an effect, so the callers can
// dereference all three afterwards.
int32_t CheckHost(const KestrivoxHost* host, const char* what) {
    if (host == nullptr || !host->host || host->host->effect() == nullptr)
        return Fail(KestrivoxErrArgument, std::string(what) + ": no host handle");
    return KestrivoxOk;
}

// T comes from the value's type in the C function and decides which properties are accepted. Every
// successful write marks the plan as out of date, whichever property it was.
template <class T>
int32_t SetProperty(KestrivoxHost* host, int32_t index, T value, const char* what) {
    return Guarded(what, [&]() -> int32_t {
        if (int32_t status = CheckHost(host, what); status != KestrivoxOk) return status;
        if (int32_t status = CheckProperty<T>(index, what); status != KestrivoxOk) return status;
        host->host->SetProperty(index, &value);
        host->planDirty = true;
        return KestrivoxOk;
    });
}

template <class T>
int32_t GetProperty(KestrivoxHost* host, int32_t index, T* value, const char* what) {
    return Guarded(what, [&]() -> int32_t {
        if (int32_t status = CheckHost(host, what); status != KestrivoxOk) return status;
        if (value == nullptr) return Fail(KestrivoxErrArgument, std::string(what) + ": no place for the value");
        if (int32_t status = CheckProperty<T>(index, what); status != KestrivoxOk) return status;
        // The effect writes into a zeroed local first, so the caller's variable changes only after
        // the read has returned.
        T read{};
        host->host->GetProperty(index, &read);
        *value = read;
        return KestrivoxOk;
    });
}

}  // namespace

extern "C" {

const char* kestrivox_version(void) { return KESTRIVOX_VERSION_STRING; }

KestrivoxHost* kestrivox_open(const char* modulePath, int32_t sampleRate, int32_t frameSize) {
    // Remains null unless every step succeeds. Until the release at the end the unique_ptr owns
    // the handle, so each early return also destroys what was opened so far.
    KestrivoxHost* made = nullptr;
    Guarded("open", [&]() -> int32_t {
        if (frameSize < 0) return Fail(KestrivoxErrArgument, "open: negative frame size " + std::to_string(frameSize));
        // A null path selects the default module; an empty string is passed on as a path.
        std::string path = modulePath != nullptr ? modulePath : kestrivox::capi::DefaultModulePath();
        auto handle = std::make_unique<KestrivoxHost>();
        std::string error;
        handle->module = kestrivox::host::ModuleLibrary::Open(path, error);
        if (!handle->module) return Fail(KestrivoxErrModule, error);
        handle->host = std::make_unique<kestrivox::host::ReferenceHost>();
        // Nobody reads the message log here; a long run must not grow it.
        handle->host->SetLogging(false);
        // Rate and frame size are given to the host ahead of Load, so they are in place when the
        // effect is loaded.
        handle->host->SetInitialSampleRate(sampleRate);
        handle->host->SetInitialFrameSize(frameSize);
        if (!handle->host->Load(*handle->module, error))
            return Fail(KestrivoxErrModule, "module '" + path + "': " + error);
        handle->host->Reset();
        // Ownership passes to the caller here, who gives it back through kestrivox_close.
        made = handle.release();
        return KestrivoxOk;
    });
    return made;
}

void kestrivox_close(KestrivoxHost* host) {
    Guarded("close", [&]() -> int32_t {
        // Deleting null does nothing, so closing a handle that failed to open is allowed.
        delete host;
        return KestrivoxOk;
    });
}

// The three setters and three getters differ only in the value type, which selects the template
// instance and with it the type check.
int32_t kestrivox_set_property_int(KestrivoxHost* host, int32_t index, int32_t value) {
    return SetProperty(host, index, value, "set property");
}
int32_t kestrivox_set_property_double(KestrivoxHost* host, int32_t index, double value) {
    return SetProperty(host, index, value, "set property");
}
int32_t kestrivox_set_property_byte(KestrivoxHost* host, int32_t index, uint8_t value) {
    return SetProperty(host, index, value, "set property");
}
int32_t kestrivox_get_property_int(KestrivoxHost* host, int32_t index, int32_t* value) {
    return GetProperty(host, index, value, "get property");
}
int32_t kestrivox_get_property_double(KestrivoxHost* host, int32_t index, double* value) {
    return GetProperty(host, index, value, "get property");
}
int32_t kestrivox_get_property_byte(KestrivoxHost* host, int32_t index, uint8_t* value) {
    return GetProperty(host, index, value, "get property");
}

int32_t kestrivox_set_sample_rate(KestrivoxHost* host, int32_t rate) {
    return Guarded("set sample rate", [&]() -> int32_t {
        if (int32_t status = CheckHost(host, "set sample rate"); status != KestrivoxOk) return status;
        host->host->SetSampleRate(rate, 1);
        // The array's geometry includes the sample rate, so a plan made for the old rate no longer
        // applies.
        host->planDirty = true;
        return KestrivoxOk;
    });
}

int32_t kestrivox_set_frame_size(KestrivoxHost* host, int32_t frames) {
    return Guarded("set frame size", [&]() -> int32_t {
        if (int32_t status = CheckHost(host, "set frame size"); status != KestrivoxOk) return status;
        // Zero is accepted here, as it is in kestrivox_open.
        if (frames < 0) return Fail(KestrivoxErrArgument, "set frame size: negative size " + std::to_string(frames));
        host->host->SetFrameSize(frames, 1);
        return KestrivoxOk;
    });
}

// This and the next two getters return -1 for a null or empty handle and do not go through Guarded
// or Fail, so they set no error message themselves.
int32_t kestrivox_sample_rate(const KestrivoxHost* host) {
    return host != nullptr && host->host ? host->host->sampleRate() : -1;
}

int32_t kestrivox_frame_size(const KestrivoxHost* host) {
    return host != nullptr && host->host ? host->host->frameSize() : -1;
}

// Reports what the host's output pins carry, which kestrivox_process compares with the microphone
// property after a block.
int32_t kestrivox_mic_count(const KestrivoxHost* host) {
    return host != nullptr && host->host ? host->host->micCount() : -1;
}

// Writes one row per microphone: row m starts at output + m * stride, counted in doubles. All
// arguments are checked before any audio runs. The block then goes either through the split array,
// which fills output itself, or through the single instance, whose pins are copied out row by row.
int32_t kestrivox_process(KestrivoxHost* host, const double* input, int32_t frames, double* output, int64_t stride,
                          int32_t rows) {
    return Guarded("process", [&]() -> int32_t {
        if (int32_t status = CheckHost(host, "process"); status != KestrivoxOk) return status;
        if (frames < 0) return Fail(KestrivoxErrArgument, "process: negative frame count " + std::to_string(frames));
        // An empty block may come without buffers.
        if (frames > 0 && (input == nullptr || output == nullptr))
            return Fail(KestrivoxErrArgument, "process: no input or output buffer");
        // A shorter stride would make the rows overlap. With stride 1100 and 1024 frames, row 2
        // starts at 2200 and the last 76 places of each row are left untouched on the
        // single-instance path. Negative strides fail here too, as frames is at least 0 by now.
        if (stride < frames)
            return Fail(KestrivoxErrArgument, "process: output stride " + std::to_string(stride) +
                                                  " is shorter than the block of " + std::to_string(frames));
        kestrivox::host::ReferenceHost& reference = *host->host;
        int32_t mics = reference.GetPropertyInt(KestrivoxPropMicCount);
        // The caller's row count must match exactly: with fewer rows than microphones the copy
        // would run past the end of output.
        if (mics != rows)
            return Fail(KestrivoxErrArgument, "process: the output has " + std::to_string(rows) + " rows for " +
                                                  std::to_string(mics) + " microphones");
        // Comes before split is read, and a failure ends the call with nothing written to output.
        if (int32_t status = kestrivox::capi::CurrentRoute(*host, "process"); status != KestrivoxOk) return status;
        // The reference host does not process the block on this path, but its frame size is kept
        // in step, so kestrivox_frame_size reports the size of the latest block.
        if (host->split) {
            // The array does not fit one instance: its sub-arrays run on instances of their own.
            if (frames != reference.frameSize()) reference.SetFrameSize(frames);
            if (!host->split->Process(input, frames, output, stride))
                return Fail(KestrivoxErrInternal, "process: a sub-array's instance lost its microphones");
            // The direction has to come from the plan here, because the reference host's own value
            // belongs to a block it did not run.
            host->lastDirection = host->plan.geometry.directionDeg;
            return KestrivoxOk;
        }
        reference.Process(input, frames);
        // Read after Process, so it belongs to this block, and stored even if one of the output
        // checks below fails.
        host->lastDirection = reference.DirectionValue();
        // The pins may disagree with the property read earlier; without this test the loop could
        // ask for a microphone that has no pin. An empty block skips it.
        if (reference.micCount() != mics && frames > 0)
            return Fail(KestrivoxErrInternal, "process: the output pins carry " + std::to_string(reference.micCount()) +
                                                  " microphones, not " + std::to_string(mics));
        for (int32_t mic = 0; mic < mics && frames > 0; ++mic) {
            std::span<const double> samples = reference.MicOutput(mic);
            // memcpy reads frames values from the span, so a shorter one has to be refused first.
            // Rows copied before the failure stay in output.
            if (samples.size() < static_cast<std::size_t>(frames))
                return Fail(KestrivoxErrInternal, "process: microphone " + std::to_string(mic) + " has no output");
            // stride is 64 bits wide, so the row offset is computed in 64 bits: 500 rows at a
            // stride of 5000000 would exceed an int32.
            std::memcpy(output + mic * stride, samples.data(), static_cast<std::size_t>(frames) * sizeof(double));
        }
        return KestrivoxOk;
    });
}

double kestrivox_direction(const KestrivoxHost* host) {
    // NaN cannot be mistaken for a real direction, which a number such as -1 could be.
    if (host == nullptr) return std::numeric_limits<double>::quiet_NaN();
    return host->lastDirection;
}

int32_t kestrivox_reset(KestrivoxHost* host) {
    return Guarded("reset", [&]() -> int32_t {
        if (int32_t status = CheckHost(host, "reset"); status != KestrivoxOk) return status;
        host->host->Reset();
        // The split array has instances of its own that resetting the reference host does not
        // reach, so both are reset.
        if (host->split) host->split->Reset();
        return KestrivoxOk;
    });
}

}  // extern "C"
