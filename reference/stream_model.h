// An independent model of what the effect must output: each microphone's
// 1024-tap delay filter computed in long double straight from the filter
// formula (not through any FFT), and the block machinery of the stream
// (one block of latency, filters taking effect at the next block boundary,
// zeroed output blocks after a microphone-count change or a reset), with the
// output evaluated by direct convolution.
#ifndef KESTRIVOX_REFERENCE_STREAM_MODEL_H
#define KESTRIVOX_REFERENCE_STREAM_MODEL_H

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace kestrivox::reference {

inline constexpr int32_t BlockLength = 1024;
inline constexpr int32_t FilterTaps = 1024;
inline constexpr int32_t TransformLength = 2048;

// The settings a filter depends on.
struct FilterSettings {
    int32_t sampleRate = 48000;
    double directionDeg = 0.0;  // already clamped to -90 to 90
    double spacing = 0.01;      // already clamped to 0 to 100
};

using FilterTapsLd = std::array<long double, FilterTaps>;

// Tap m of microphone `mic`: the 2048-point periodic response of the filter
// spectrum e^(-i k w) (k = 0 to 1024, w = rate * (2 pi / 343.7) * delta / 2048,
// delta = sin(direction) * mic * spacing), divided by 2048, at (m - 512) mod 2048.
void DesignTaps(const FilterSettings& settings, int32_t mic, FilterTapsLd& taps);

// The phase of the filter's Nyquist bin in radians: what the filter's accuracy
// in double precision depends on.
long double NyquistPhase(const FilterSettings& settings, int32_t mic);

class StreamModel {
public:
    StreamModel();

    // A new stream (Reset): the input history and the output blocks restart.
    void Reset();
    // The filters change now; the next completed block uses them.
    void SetFilters(const FilterSettings& settings);
    const FilterSettings& filters() const { return filters_[static_cast<std::size_t>(currentFilter_)]; }
    // A microphone-count change: every output is zero until the next block boundary.
    void ZeroUntilBoundary();
    // The next input samples.
    void Append(const double* input, int32_t count);

    // Samples since the last Reset.
    int64_t position() const { return static_cast<int64_t>(history_.size()); }
    // True when output sample `s` depends only on finite input: the input
    // blocks it is computed from (the `windowBlocks` before its own) held no
    // NaN or infinity.
    bool FiniteWindow(int64_t s) const;
    // 2 by the block machinery (the input stays in the time buffer for two
    // blocks); a larger value states a looser recovery bound.
    void SetWindowBlocks(int32_t blocks) { windowBlocks_ = blocks; }
    // The output of `mic` at stream position s (< position()).
    long double Expected(int32_t mic, int64_t s);
    // The error allowed at s for `mic`: round-off of the effect's
    // double-precision design and block transforms, relative to the input's peak.
    double Tolerance(int32_t mic, int64_t s);
    double inputPeak() const { return inputPeak_; }
    // Output sample s of the first block that a change made now would affect.
    int64_t NextBoundary() const { return (position() / BlockLength + 1) * BlockLength; }

    // Forgets taps no output block of the current stream can still use.
    void Prune();

private:
    const FilterTapsLd& Taps(int32_t filterId, int32_t mic);
    int32_t FilterOfBlock(int64_t block) const;

    std::vector<FilterSettings> filters_;
    int32_t currentFilter_ = 0;
    std::vector<double> history_;
    std::vector<int32_t> blockFilter_;     // output block k uses filter blockFilter_[k]; -1: zeros
    std::vector<uint8_t> blockNonFinite_;  // input block k held a NaN or infinity
    std::vector<std::pair<int64_t, int64_t>> zeroRanges_;
    double inputPeak_ = 0.0;
    int32_t windowBlocks_ = 2;
    std::map<std::pair<int32_t, int32_t>, FilterTapsLd> taps_;
};

}  // namespace kestrivox::reference

#endif  // KESTRIVOX_REFERENCE_STREAM_MODEL_H
