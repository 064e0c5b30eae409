/*
 * Delays one input by a different amount for each microphone, by overlap-save convolution with
 * FFTW. DesignFilters turns spacing and direction into one filter spectrum per microphone;
 * ProcessBlock multiplies the input's spectrum by each and transforms back. Until the first design
 * the filters are zero, and so is the output. Both use product_ and result_ as scratch, so they
 * must not run at the same time on one instance.
 */
#include "bench/fftw_array_peer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/effect_facts.h"

namespace kestrivox::bench {
namespace {

constexpr double kBinSpacing = 0.00048828125;                                           // 1 / 2048
constexpr double kRadiansPerMetreHertz = 2.0 * 3.141592653589793 / host::SpeedOfSound;  // 2 pi / 343.7 m/s
static_assert(kRadiansPerMetreHertz == 0.01828101631416813, "the effect's constant, to the last bit");
constexpr size_t kPage = 4096;

}  // namespace

// aligned_alloc wants a multiple of the alignment: 2050 doubles, 16400 bytes, round up to 20480.
PageDoubles::PageDoubles(size_t count)
    : p_(static_cast<double*>(std::aligned_alloc(kPage, (count * sizeof(double) + kPage - 1) / kPage * kPage))) {
    if (p_ == nullptr) throw std::bad_alloc();
    std::memset(p_, 0, count * sizeof(double));
}

PageDoubles::~PageDoubles() { std::free(p_); }

FftwArrayPeer::FftwArrayPeer(int32_t micCount)
    : micCount_(micCount),
      time_(kPoints),
      spectrum_(2 * kBins),
      product_(2 * kBins),
      result_(kPoints),
      designTaps_(kPoints),
      outputs_(static_cast<size_t>(micCount), std::vector<double>(kBlock, 0.0)) {
    for (int32_t m = 0; m < micCount; ++m) filters_.push_back(new PageDoubles(2 * kBins));
    forward_ = fftw_plan_dft_r2c_1d(kPoints, time_.data(), spectrum_.complex(), FFTW_MEASURE);
    inverse_ = fftw_plan_dft_c2r_1d(kPoints, product_.complex(), result_.data(), FFTW_MEASURE);
    // Planning with FFTW_MEASURE scribbles on the buffers.
    std::memset(time_.data(), 0, kPoints * sizeof(double));
    std::memset(designTaps_.data(), 0, kPoints * sizeof(double));
}

FftwArrayPeer::~FftwArrayPeer() {
    fftw_destroy_plan(forward_);
    fftw_destroy_plan(inverse_);
    for (PageDoubles* f : filters_) delete f;
}

// delta is a path difference in metres: 0.03437 m at 48000 Hz gives the phase slope of a
// 4.8-sample delay.
void FftwArrayPeer::DesignOne(fftw_complex* filter, double delta, int32_t sampleRate) {
    const double rate = static_cast<double>(sampleRate);
    fftw_complex* h = product_.complex();
    // e^(-i phi_k), phi_k = k/2048 x rate x 2 pi/343.7 x delta, products in the effect's order.
    h[0][0] = 1.0;
    h[0][1] = 0.0;
    for (int k = 1; k < kBins - 1; ++k) {
        const double phi = static_cast<double>(k) * kBinSpacing * rate * kRadiansPerMetreHertz * delta;
        h[k][0] = std::cos(phi);
        h[k][1] = -std::sin(phi);
    }
    // The top bin of a real signal's spectrum has no imaginary part, so only the cosine is kept.
    h[kBins - 1][0] = std::cos(rate * kRadiansPerMetreHertz * 0.5 * delta);
    h[kBins - 1][1] = 0.0;
    fftw_execute(inverse_);
    // Tap m = h[(m - 512) mod 2048] / 2048 (the design's inverse scaling), and a
    // second 1/2048 for the unscaled c2r of every block; taps 1024 on stay zero.
    constexpr double kScale = 1.0 / (double(kPoints) * double(kPoints));
    const double* r = result_.data();
    double* taps = designTaps_.data();
    // Zero delay lands on tap 512, which leaves room for negative deltas; a 4.8-sample delay peaks
    // around tap 516.8.
    for (int j = 0; j < kBlock / 2; ++j) {
        taps[kBlock / 2 + j] = r[j] * kScale;
        taps[j] = r[kPoints - kBlock / 2 + j] * kScale;
    }
    // The new-array call needs buffers aligned like the planned ones, hence PageDoubles for each.
    // This r2c leaves taps unchanged, so their zero half lasts for the next design.
    fftw_execute_dft_r2c(forward_, taps, filter);
}

void FftwArrayPeer::DesignFilters(double spacing, double directionRad, int32_t sampleRate) {
    const double sinDirection = std::sin(directionRad);
    for (int32_t m = 0; m < micCount_; ++m) {
        DesignOne(filters_[static_cast<size_t>(m)]->complex(), sinDirection * (static_cast<double>(m) * spacing),
                  sampleRate);
    }
}

void FftwArrayPeer::ProcessBlock(const double* input) {
    double* time = time_.data();
    std::memcpy(time + kBlock, input, kBlock * sizeof(double));
    fftw_execute(forward_);
    // The block just transformed becomes the history in front of the next one.
    std::memcpy(time, time + kBlock, kBlock * sizeof(double));
    const double* x = spectrum_.data();
    // The c2r plan overwrites its input, so the product has its own buffer and spectrum_ survives
    // for the next microphone.
    double* y = product_.data();
    for (int32_t m = 0; m < micCount_; ++m) {
        // y[k] = H_m[k] x X[k], complex, bins 0 .. 1024
        const double* h = filters_[static_cast<size_t>(m)]->data();
        for (int k = 0; k < 2 * kBins; k += 2) {
            const double hr = h[k], hi = h[k + 1], xr = x[k], xi = x[k + 1];
            y[k] = hr * xr - hi * xi;
            y[k + 1] = hr * xi + hi * xr;
        }
        fftw_execute(inverse_);
        // With 1024 taps in 2048 points, wrap-around reaches only results 0 to 1022; the second
        // half is the true convolution.
        std::memcpy(outputs_[static_cast<size_t>(m)].data(), result_.data() + kBlock, kBlock * sizeof(double));
    }
}

}  // namespace kestrivox::bench
