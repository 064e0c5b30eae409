/*
 * Predicts the output of a streamed block convolution sample by sample, along with the error to
 * allow. Append stores the input and, at every 1024th sample, records which filter the next output
 * block uses; Expected looks that record up, designs the taps on first use and convolves them with
 * input one block older. Filters are known by their index in a list that only grows, so recorded
 * blocks and cached taps keep their meaning when settings change. After Prune, only recent
 * positions should be queried.
 */
#include "reference/stream_model.h"

#include <algorithm>
#include <cmath>

namespace kestrivox::reference {

namespace {

constexpr long double Pi = 3.141592653589793238462643383279502884L;
constexpr long double RadiansPerMetreHz = 0.01828101631416813L;  // 2 pi / 343.7 m/s
constexpr int32_t Bins = TransformLength / 2;                    // 1024: the Nyquist bin
constexpr int32_t CentreTap = 512;

long double PathDifference(const FilterSettings& settings, int32_t mic) {
    const long double radians = static_cast<long double>(settings.directionDeg) * Pi / 180.0L;
    return std::sin(radians) * (static_cast<long double>(mic) * static_cast<long double>(settings.spacing));
}

// sum_{k=1}^{K} cos(k a), K = 1023, for a in [-pi, pi].
long double CosineSum(long double a) {
    constexpr int32_t K = Bins - 1;
    const long double half = std::sin(a / 2.0L);
    if (std::fabs(half) > 1e-6L) {
        return std::sin(K * a / 2.0L) * std::cos((K + 1) * a / 2.0L) / half;
    }
    long double sum = 0.0L;  // near a = 0 the closed form loses digits; add the terms
    for (int32_t k = 1; k <= K; ++k) sum += std::cos(k * a);
    return sum;
}

}  // namespace

// Equals 1024 w of DesignTaps, since 0.5 is 1024 / 2048. At 48000 Hz, 90 degrees and 0.01 spacing,
// microphone 1 gets about 4.39 radians.
long double NyquistPhase(const FilterSettings& settings, int32_t mic) {
    return static_cast<long double>(settings.sampleRate) * RadiansPerMetreHz * 0.5L * PathDifference(settings, mic);
}

void DesignTaps(const FilterSettings& settings, int32_t mic, FilterTapsLd& taps) {
    // Spectrum: X0 = 1, Xk = e^(-i k w) for k = 1 to 1023, X1024 = cos(1024 w).
    // h[n] = (X0 + (-1)^n X1024 + 2 sum_k cos(k (2 pi n / N - w))) / N.
    const long double w = static_cast<long double>(settings.sampleRate) * RadiansPerMetreHz *
                          PathDifference(settings, mic) / TransformLength;
    const long double nyquist = std::cos(NyquistPhase(settings, mic));
    for (int32_t m = 0; m < FilterTaps; ++m) {
        // Puts n = 0 at tap 512, which leaves room for negative delays: tap 0 takes n = 1536, tap
        // 1023 takes n = 511.
        const int32_t n = (m - CentreTap + TransformLength) % TransformLength;
        long double a = 2.0L * Pi * n / TransformLength - w;
        // CosineSum needs a in [-pi, pi], and w can span many turns.
        a -= 2.0L * Pi * std::nearbyint(a / (2.0L * Pi));
        const long double sign = (n % 2 == 0) ? 1.0L : -1.0L;
        // With w = 0 and n = 0 this is (1 + 1 + 2 * 1023) / 2048 = 1, so a zero delay has weight 1
        // at tap 512.
        taps[static_cast<std::size_t>(m)] = (1.0L + sign * nyquist + 2.0L * CosineSum(a)) / TransformLength;
    }
}

StreamModel::StreamModel() {
    filters_.push_back(FilterSettings{});
    Reset();
}

// The filter list, the current choice and the cached taps survive. Output block 0 is entered as
// -1, because no input block precedes it.
void StreamModel::Reset() {
    history_.clear();
    blockFilter_.assign(1, -1);
    blockNonFinite_.clear();
    zeroRanges_.clear();
    inputPeak_ = 0.0;
}

// Appends rather than overwrites, so blocks already recorded keep their old settings. Of several
// changes within one block, only the last is used.
void StreamModel::SetFilters(const FilterSettings& settings) {
    filters_.push_back(settings);
    currentFilter_ = static_cast<int32_t>(filters_.size()) - 1;
}

void StreamModel::ZeroUntilBoundary() { zeroRanges_.emplace_back(position(), NextBoundary()); }

void StreamModel::Append(const double* input, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const double x = input[i];
        const int64_t s = position();
        const std::size_t block = static_cast<std::size_t>(s / BlockLength);
        if (blockNonFinite_.size() <= block) blockNonFinite_.resize(block + 1, 0);
        if (!std::isfinite(x)) {
            blockNonFinite_[block] = 1;
        } else {
            // Only finite samples count, otherwise one infinity would make every later tolerance
            // infinite.
            inputPeak_ = std::max(inputPeak_, std::fabs(x));
        }
        history_.push_back(x);
        // Sample 1023 completes input block 0 and adds the entry for output block 1, so there is
        // one entry more than completed blocks.
        if (position() % BlockLength == 0) blockFilter_.push_back(currentFilter_);
    }
}

bool StreamModel::FiniteWindow(int64_t s) const {
    const int64_t k = s / BlockLength;  // output block; computed from input blocks k - 2 and k - 1
    // With a window of 2, s = 2500 lies in block 2 and checks input blocks 0 and 1; blocks before
    // the stream count as finite.
    for (int64_t b = k - windowBlocks_; b < k; ++b) {
        if (b >= 0 && static_cast<std::size_t>(b) < blockNonFinite_.size() &&
            blockNonFinite_[static_cast<std::size_t>(b)]) {
            return false;
        }
    }
    return true;
}

int32_t StreamModel::FilterOfBlock(int64_t block) const {
    if (block < 0 || static_cast<std::size_t>(block) >= blockFilter_.size()) return -1;
    return blockFilter_[static_cast<std::size_t>(block)];
}

const FilterTapsLd& StreamModel::Taps(int32_t filterId, int32_t mic) {
    auto key = std::make_pair(filterId, mic);
    auto found = taps_.find(key);
    if (found != taps_.end()) return found->second;
    // Map nodes do not move, so the returned reference holds until Prune erases the entry.
    FilterTapsLd& taps = taps_[key];
    DesignTaps(filters_[static_cast<std::size_t>(filterId)], mic, taps);
    return taps;
}

long double StreamModel::Expected(int32_t mic, int64_t s) {
    for (const auto& range : zeroRanges_) {
        if (s >= range.first && s < range.second) return 0.0L;
    }
    const int32_t id = FilterOfBlock(s / BlockLength);
    if (id < 0) return 0.0L;
    const FilterTapsLd& taps = Taps(id, mic);
    long double sum = 0.0L;
    const int64_t newest = s - BlockLength;
    // Input before the stream counts as zero: at s = 1024 only one tap has a sample, and from s =
    // 2047 on all 1024 do.
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(FilterTaps, newest + 1));
    const double* x = history_.data();
    for (int32_t m = 0; m < count; ++m) sum += taps[static_cast<std::size_t>(m)] * x[newest - m];
    return sum;
}

double StreamModel::Tolerance(int32_t mic, int64_t s) {
    const int32_t id = FilterOfBlock(s / BlockLength);
    const long double phase = id < 0 ? 0.0L : std::fabs(NyquistPhase(filters_[static_cast<std::size_t>(id)], mic));
    // Transform round-off, plus the phase rounding of a double-precision design
    // (about one ulp of the phase per bin, summed over the taps).
    return std::max(inputPeak_, 1e-300) * (1e-11 + 1e-12 * static_cast<double>(phase));
}

void StreamModel::Prune() {
    const int64_t oldest = position() / BlockLength - 2;
    // The current filter stays live even if no block uses it yet. At position 5000, oldest is 2,
    // so the filters of blocks 2 to 4 are kept as well.
    std::vector<int32_t> live{currentFilter_};
    for (int64_t b = std::max<int64_t>(oldest, 0); static_cast<std::size_t>(b) < blockFilter_.size(); ++b) {
        live.push_back(blockFilter_[static_cast<std::size_t>(b)]);
    }
    for (auto it = taps_.begin(); it != taps_.end();) {
        if (std::find(live.begin(), live.end(), it->first.first) == live.end()) {
            it = taps_.erase(it);
        } else {
            ++it;
        }
    }
    zeroRanges_.erase(std::remove_if(zeroRanges_.begin(), zeroRanges_.end(),
                                     [&](const auto& r) { return r.second < oldest * BlockLength; }),
                      zeroRanges_.end());
}

}  // namespace kestrivox::reference
