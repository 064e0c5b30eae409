// Life of the effect object: construction, the transform spec and buffers,
// destruction, Reset, the per-microphone buffers, filter design and the
// source direction.
#include "module/plugin.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "array/source_motion.h"
#include "array/steering_filters.h"
#include "module/placed_memory.h"

namespace kestrivox::module {
namespace {

constexpr int32_t BlockLength = array::BlockLength;
constexpr int32_t TransformLength = array::TransformLength;

// Order of the block length, as the module has always derived it: floor of
// ln 1024 / ln 2 plus a small guard, 10; transforms are one order larger.
int32_t BlockOrder() { return static_cast<int32_t>(std::floor(std::log(1024.0) / std::log(2.0) + 0.0001)); }

// Zeroed per-microphone buffers at the page offset of the object's own work
// buffers (see placed_memory.h).
double* NewZeroedDoubles(int32_t count, std::uintptr_t pageOffset) {
    const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(count);
    auto* p = static_cast<double*>(PlacedAlloc(bytes, pageOffset));
    if (p != nullptr) {
        std::memset(p, 0, bytes);
    }
    return p;
}

double** NewPointerArray(int32_t count) {
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 1;
    auto** p = static_cast<double**>(std::malloc(sizeof(double*) * n));
    if (p != nullptr) {
        for (std::size_t i = 0; i < n; ++i) {
            p[i] = nullptr;
        }
    }
    return p;
}

void FreeBufferArray(double**& array, int32_t count) {
    if (array == nullptr) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        PlacedFree(array[i]);
        array[i] = nullptr;
    }
    std::free(array);
    array = nullptr;
}

}  // namespace

void CopyDisplayName(char* name) noexcept {
    if (name != nullptr) {
        std::strncpy(name, DisplayName, DisplayNameBytes);
    }
}

// ---- memory of the object ----------------------------------------------------

void* PlugIn::operator new(std::size_t size, std::align_val_t, const std::nothrow_t&) noexcept {
    return PlacedAlloc(size, 0);
}

void PlugIn::operator delete(void* p, std::align_val_t) noexcept { PlacedFree(p); }

void PlugIn::operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { PlacedFree(p); }

// ---- construction and destruction ----------------------------------------------

PlugIn::PlugIn(HostCallback callback, int32_t param1, int32_t param2) noexcept {
    hostCallback = callback;
    hostFlag = 0;
    hostParam1 = param1;
    hostWordA = 0;
    hostWordB = 0;
    hostParam2 = param2;
    hostWordC = 2;

    for (int32_t i = 0; i < 4; ++i) {
        speedValues[i] = i;
    }
    frameSize = Notify(MsgGetSetting, SettingFrameSize, 1);
    sampleRate = Notify(MsgGetSetting, SettingSampleRate, 1);

    directionRad = 0.0;
    directionDeg = 0.0;
    micCount = DefaultMicCount;
    micSpacing = DefaultMicSpacing;
    serialLayout = 0;
    // Never left to whatever the allocation held: a stray 1 would silence Process.
    skipProcessing = 0;
    motionSpeed = array::SpeedNone;
    micFilters = nullptr;
    micBlocks = nullptr;
    directTargets = nullptr;
    aliasDistance = AliasDistanceFor(sampleRate);
    blocksPerStep = 0.0;
    fftSpec2048 = nullptr;
    fftWork2048 = nullptr;
    // Process may come before any Reset: start the stream as Reset would.
    ClearStreamState();
}

bool PlugIn::Build() noexcept {
    const int32_t order = BlockOrder();
    (void)RealFftInitAlloc(&fftSpec2048, order + 1, InverseByN, 0);
    if (fftSpec2048 == nullptr) {
        return false;
    }
    int32_t workBytes = 0;
    (void)RealFftGetBufSize(fftSpec2048, &workBytes);
    // Allocated even when the engine needs none, and handed to every transform.
    fftWork2048 = static_cast<uint8_t*>(std::malloc(workBytes > 0 ? static_cast<std::size_t>(workBytes) : 1));
    if (fftWork2048 == nullptr) {
        return false;
    }
    if (!AllocateMicBuffers()) {
        return false;
    }
    DesignFilters();
    return true;
}

PlugIn::~PlugIn() {
    if (fftSpec2048 != nullptr) {
        (void)RealFftFree(fftSpec2048);
        fftSpec2048 = nullptr;
    }
    if (fftWork2048 != nullptr) {
        std::free(fftWork2048);
        fftWork2048 = nullptr;
    }
    FreeMicBuffers();
}

// ---- helpers ------------------------------------------------------------------------

int32_t PlugIn::Notify(int32_t code, int32_t a, intptr_t b) noexcept { return Send(code, a, b); }

void PlugIn::ClearStreamState() noexcept {
    framePos = 0;
    blockFill = 0;
    std::memset(timeBuffer, 0, sizeof(timeBuffer));
    std::memset(inputSpectrum, 0, sizeof(inputSpectrum));
    std::memset(productBuffer, 0, sizeof(productBuffer));
    std::memset(designScratch, 0, sizeof(designScratch));
    if (micBlocks != nullptr) {
        for (int32_t i = 0; i < micCount; ++i) {
            if (micBlocks[i] != nullptr) {
                std::memset(micBlocks[i], 0, sizeof(double) * BlockLength);
            }
        }
    }
    convolutionPending = 0;
    blockCounter = 0;
    // A new stream restarts the sweep's cycle with a step at the next call.
    sweepStepOwed = 1;
}

bool PlugIn::AllocateMicBuffers() noexcept {
    const std::uintptr_t pageOffset = PageOffsetOf(timeBuffer);
    const int32_t count = micCount > 0 ? micCount : 0;
    bool ok = true;
    // Every filter first, then every output block.
    micFilters = NewPointerArray(count);
    ok = micFilters != nullptr;
    for (int32_t i = 0; ok && i < count; ++i) {
        micFilters[i] = NewZeroedDoubles(TransformLength, pageOffset);
        ok = micFilters[i] != nullptr;
    }
    if (ok) {
        micBlocks = NewPointerArray(count);
        ok = micBlocks != nullptr;
    }
    for (int32_t i = 0; ok && i < count; ++i) {
        micBlocks[i] = NewZeroedDoubles(BlockLength, pageOffset);
        ok = micBlocks[i] != nullptr;
    }
    if (ok) {
        directTargets = NewPointerArray(count);
        ok = directTargets != nullptr;
    }
    if (!ok) {
        // Keep the arrays and the count in step: no microphones at all.
        FreeMicBuffers();
        micCount = 0;
    }
    return ok;
}

void PlugIn::FreeMicBuffers() noexcept {
    // The pending block's outputs go with the blocks (new blocks start silent).
    convolutionPending = 0;
    FreeBufferArray(micFilters, micCount);
    FreeBufferArray(micBlocks, micCount);
    std::free(directTargets);  // it only points into other buffers
    directTargets = nullptr;
}

void PlugIn::DesignFilters() noexcept {
    // A completed block is convolved with the filters it was completed under.
    CompletePendingBlock();
    array::DesignSteeringFiltersBatched(micFilters, micCount, micSpacing, directionRad, sampleRate, fftSpec2048,
                                        fftWork2048, designScratch);
}

int32_t PlugIn::SetDirection(double degrees) noexcept {
    // The equality test sees the value as received, before clamping.
    if (std::isnan(degrees) || degrees == directionDeg) {
        return 0;
    }
    Notify(MsgDirectionBegin, 0, 0);
    const double clamped = array::ClampDirection(degrees);
    directionDeg = clamped;
    directionRad = array::DirectionRadians(clamped);
    DesignFilters();
    Notify(MsgPropertyChanged, PropDirection, 0);
    Notify(MsgDirectionEnd, 0, 0);
    return 0;
}

// ---- operations -------------------------------------------------------------------

void PlugIn::GetEffectName(char* name) { CopyDisplayName(name); }

void PlugIn::Reset() { ClearStreamState(); }

int32_t PlugIn::ChangeInputPins(int32_t, int32_t) { return KeepInputPins(); }

int32_t PlugIn::ChangeOutputPins(int32_t, int32_t) { return KeepOutputPins(); }

}  // namespace kestrivox::module
