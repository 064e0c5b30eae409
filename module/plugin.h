// The effect object: a simulated uniform linear microphone array behind the
// host's QZEffect interface. One heap object owns its transform spec, work
// buffer, the three 2048-value work buffers and one filter spectrum and one
// output block per microphone.
#ifndef KESTRIVOX_MODULE_PLUGIN_H
#define KESTRIVOX_MODULE_PLUGIN_H

#include <cstddef>
#include <cstdint>
#include <new>

#include "array/batched_design.h"
#include "array/overlap_save.h"
#include "fft/real_fft.h"
#include "module/host/qz_effect.h"

namespace kestrivox::module {

inline constexpr char DisplayName[] = "Kestrivox";
inline constexpr std::size_t DisplayNameBytes = 12;
inline constexpr int32_t TypeCode = 75;
inline constexpr int32_t DefaultMicCount = 4;
inline constexpr int32_t MinMicCount = 1;
inline constexpr int32_t MaxMicCount = 500;
inline constexpr double DefaultMicSpacing = 0.01;
inline constexpr double MinMicSpacing = 0.0;
inline constexpr double MaxMicSpacing = 100.0;
inline constexpr double AliasDistanceNumerator = 687.4;  // metres x Hz

// Property indices.
inline constexpr int32_t PropMicCount = 0;
inline constexpr int32_t PropDirection = 1;
inline constexpr int32_t PropLayout = 2;
inline constexpr int32_t PropSpacing = 3;
inline constexpr int32_t PropAliasDistance = 4;
inline constexpr int32_t PropMotionSpeed = 5;

// Spatial-alias critical distance in metres for a sample rate; 0 for a rate of 0.
inline double AliasDistanceFor(int32_t rate) noexcept {
    return rate == 0 ? 0.0 : AliasDistanceNumerator / static_cast<double>(rate);
}

// 12-byte bounded copy of the display name: "Kestrivox" and three zeros.
void CopyDisplayName(char* name) noexcept;

class PlugIn final : public QZEffect {
public:
    // Sets every field (asking the host for frame size and sample rate); Build
    // then makes the transform spec and the buffers and designs the filters.
    PlugIn(HostCallback callback, int32_t param1, int32_t param2) noexcept;
    ~PlugIn() override;

    // False when the spec, the work buffer or a microphone buffer cannot be
    // made; the object then holds only what its destructor releases.
    bool Build() noexcept;

    // The object lives at a page boundary (see placed_memory.h); memory comes
    // from malloc and is released by the deleting destructor.
    static void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, std::align_val_t align) noexcept;
    static void operator delete(void* p, std::align_val_t align, const std::nothrow_t&) noexcept;

    // ---- operations the host calls (QZEffect) ----
    void GetEffectName(char* name) override;
    void Reset() override;
    int32_t Process(PinData** inputs, PinData** outputs, int32_t unused) override;
    bool GetPinName(int32_t pin, int32_t direction, char* name) override;
    int32_t ChangeInputPins(int32_t a, int32_t b) override;
    int32_t ChangeOutputPins(int32_t a, int32_t b) override;
    void SetProperty(int32_t index, const void* value, int32_t unused) override;
    int32_t GetProperty(int32_t index, void* value) override;
    int32_t GetPinInfo(int32_t pin, int32_t direction, PinInfo* info) override;
    void SampleRateChanged(int32_t rate, int32_t flag) override;
    void FrameSizeChanged(int32_t size, int32_t flag) override;
    void DeclareProperties() override;

    // ---- helpers ----
    // Makes micCount zeroed filters (2048 doubles) then micCount zeroed output
    // blocks (1024 doubles). On failure releases what it made, leaves both
    // arrays null and micCount 0, and returns false.
    bool AllocateMicBuffers() noexcept;
    // Releases every buffer below micCount and both arrays; run it before
    // micCount takes a new value.
    void FreeMicBuffers() noexcept;
    // Redesigns every microphone's filter for the current geometry and rate.
    void DesignFilters() noexcept;
    // Moves the source (clamped), with messages 131, 29 (1, 0), 132 and a
    // redesign; a value equal to the current one, or a NaN, does nothing.
    int32_t SetDirection(double degrees) noexcept;
    // Re-declares every output pin for the current layout (messages 3 and 7).
    void RelayoutPins() noexcept;

    // ---- fields, in this order ----
    int32_t frameSize;         // samples per pin in one host frame
    int32_t sampleRate;        // Hz
    int32_t micCount;          // 1 to 500
    double directionDeg;       // -90 to 90
    double directionRad;       // directionDeg x pi / 180
    double micSpacing;         // metres, 0 to 100
    double aliasDistance;      // 687.4 / sampleRate, 0 for a rate of 0
    uint8_t serialLayout;      // 1 Serial, 0 Parallel
    uint8_t skipProcessing;    // 1: Process returns at once (nothing in the module sets it)
    int32_t motionSpeed;       // 0 None, 1 Slow, 2 Medium, 3 Fast (other values stored as given)
    int32_t speedValues[4];    // 0, 1, 2, 3: what the speed list items point to
    double blocksPerStep;      // completed blocks between sweep steps: 0, 25, 13, 5
    int32_t blockCounter;      // completed blocks since the counter last wrapped
    int32_t framePos;          // read position in the current host frame (0 between calls)
    int32_t blockFill;         // samples gathered in the current block
    RealFftSpec* fftSpec2048;  // order 11, InverseByN
    uint8_t* fftWork2048;      // work buffer of every transform
    // Adjacent 16 KiB buffers: their addresses differ by multiples of 4096.
    alignas(64) double timeBuffer[2048];  // previous block, then the block being gathered
    alignas(64) double inputSpectrum[2048];
    alignas(64) double productBuffer[2048];
    // The filter design's scratch (zero-padded rotation buffer, step
    // spectrum, batch work area), apart from the audio path's buffers so a
    // design never disturbs a block being convolved.
    alignas(64) double designScratch[array::BatchedDesignScratchDoubles];
    // The block convolution's work area for four or eight microphones at a time.
    alignas(64) double batchScratch[REAL_FFT_BATCH_SCRATCH_DOUBLES(11)];
    double** micFilters;  // micCount packed filter spectra of 2048 doubles
    double** micBlocks;   // micCount output blocks of 1024 doubles
    // 1 while a sweep step is owed: set when the sweep (re)starts and when the
    // block counter completes a cycle, cleared by the step.
    uint8_t sweepStepOwed;
    // 1 while the block completed last is transformed but not yet multiplied
    // and transformed back: that happens when its samples are first emitted
    // (straight into the pins when one stretch of the frame takes the whole
    // block), or before the filters change.
    uint8_t convolutionPending;
    double** directTargets;  // micCount places the pending block is convolved into

private:
    int32_t Notify(int32_t code, int32_t a, intptr_t b) noexcept;
    void ClearStreamState() noexcept;
    void SetMicCount(int32_t requested) noexcept;
    void SetSpacing(double requested) noexcept;
    void SetLayout(uint8_t requested) noexcept;
    void SetMotionSpeed(int32_t requested) noexcept;
    void SweepStep() noexcept;
    array::BlockConvolution BlockWork() noexcept;
    // Convolves the pending block, if any, into the microphones' blocks.
    void CompletePendingBlock() noexcept;
    // Convolves the pending block for a stretch of `count` samples emitted at
    // framePos: into the pins when the stretch is the whole block (then true:
    // the stretch is emitted), else into the microphones' blocks (false).
    bool ConvolvePendingInto(PinData** outputs, double* serialOut, int32_t count) noexcept;
    int32_t DirectionPin() const noexcept;
    // Values of the Serial pin: micCount x frameSize, or 0 when that count does
    // not fit the record's 32 bits (such a frame is not written to the pin).
    int32_t SerialValueCount() const noexcept;
    bool SerialFrameFits() const noexcept;
};

}  // namespace kestrivox::module

#endif  // KESTRIVOX_MODULE_PLUGIN_H
