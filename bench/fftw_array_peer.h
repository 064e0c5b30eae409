// The peer the effect is measured against: the same steering-filter design and
// the same overlap-save block convolution, written directly on FFTW.
//
// Filters: per microphone 1023 scalar cosine/sine pairs into a half spectrum,
// one c2r, the causal rotation to 1024 taps (with the 1/2048 of the inverse
// folded in), one r2c. Blocks: one r2c of the 2048-sample time buffer, then per
// microphone a complex product with its filter and one c2r, whose second half
// is that microphone's 1024 output samples. FFTW plans with FFTW_MEASURE.
#ifndef KESTRIVOX_BENCH_FFTW_ARRAY_PEER_H
#define KESTRIVOX_BENCH_FFTW_ARRAY_PEER_H

#include <fftw3.h>

#include <cstdint>
#include <vector>

namespace kestrivox::bench {

// A page-aligned array of doubles (the peer's buffers all start at page
// offset 0, so none of its copies or products trips over 4K aliasing).
class PageDoubles {
public:
    explicit PageDoubles(size_t count);
    ~PageDoubles();
    PageDoubles(const PageDoubles&) = delete;
    PageDoubles& operator=(const PageDoubles&) = delete;
    double* data() const { return p_; }
    fftw_complex* complex() const { return reinterpret_cast<fftw_complex*>(p_); }

private:
    double* p_;
};

class FftwArrayPeer {
public:
    static constexpr int kBlock = 1024;
    static constexpr int kPoints = 2048;
    static constexpr int kBins = kPoints / 2 + 1;

    explicit FftwArrayPeer(int32_t micCount);
    ~FftwArrayPeer();
    FftwArrayPeer(const FftwArrayPeer&) = delete;
    FftwArrayPeer& operator=(const FftwArrayPeer&) = delete;

    // Every microphone's filter for the geometry, as the effect designs it.
    void DesignFilters(double spacing, double directionRad, int32_t sampleRate);

    // One 1024-sample block: outputs()[m] receives microphone m's samples of
    // this block (the peer has no block of latency; the work is the same).
    void ProcessBlock(const double* input);

    const std::vector<std::vector<double>>& outputs() const { return outputs_; }
    int32_t micCount() const { return micCount_; }

private:
    void DesignOne(fftw_complex* filter, double delta, int32_t sampleRate);

    int32_t micCount_;
    PageDoubles time_;                          // 2048: previous block, then the current one
    PageDoubles spectrum_;                      // 1025 bins of the time buffer
    PageDoubles product_;                       // 1025 bins: one microphone's product (c2r destroys it)
    PageDoubles result_;                        // 2048: one microphone's inverse
    PageDoubles designTaps_;                    // 2048: the rotated, cut response during design
    std::vector<PageDoubles*> filters_;         // micCount x 1025 bins, scaled by 1/2048
    std::vector<std::vector<double>> outputs_;  // micCount x 1024, allocated as a host would
    fftw_plan forward_ = nullptr;               // time_ -> spectrum_; in design, designTaps_ -> a filter
    fftw_plan inverse_ = nullptr;               // product_ -> result_, in blocks and in design
};

}  // namespace kestrivox::bench

#endif  // KESTRIVOX_BENCH_FFTW_ARRAY_PEER_H
