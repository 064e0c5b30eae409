// The split array against the ideal band-limited delay: noise up to 0.9 of
// Nyquist, delayed by a phase ramp on its zero-padded spectrum (FFTW), must
// come out of every microphone within -50 dB relative rms error and within
// -55 dB at the median, for arrays whose delays are far beyond the filters'
// window, either way round. Arrays that fit keep the effect's own samples;
// the stream does not depend on the frame lengths; frames allocate nothing.
#include "host/split_array.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/allocation_probe.h"
#include "host/module_library.h"
#include "host/reference_host.h"
#include "host/split_plan.h"
#include "tests/common/loaded_module.h"
#include "tests/common/probe_support.h"

namespace {

using kestrivox::host::ArrayGeometry;
using kestrivox::host::ModuleLibrary;
using kestrivox::host::PlanArray;
using kestrivox::host::PlanStatus;
using kestrivox::host::ReferenceHost;
using kestrivox::host::SplitArray;
using kestrivox::host::SplitPlan;

// Every geometry uses this rate, and the accuracy test's input is 2 * Rate samples, so two seconds
// long.
constexpr int32_t Rate = 48000;
// Delay in samples that the ideal output gives every microphone on top of its own geometric delay.
constexpr int64_t Latency = 1536;
constexpr double Pi = 3.141592653589793;
using Rows = std::vector<std::vector<double>>;

// Spacing is in metres and direction in degrees; the sign of the direction decides whether later
// microphones lag or lead.
ArrayGeometry Geometry(int32_t mics, double spacing, double direction, int32_t frame = 1024) {
    ArrayGeometry g;
    g.mics = mics;
    g.spacing = spacing;
    g.directionDeg = direction;
    g.rate = Rate;
    g.frameSize = frame;
    return g;
}

// The delay in samples relative to microphone 0, fractional and signed. For 8 microphones 100 m
// apart at 37 degrees, microphone 7 gives 48000 * 0.6018 * 700 / 343.7, about 58,833; at -37
// degrees it is the same amount negative.
double MicDelay(const ArrayGeometry& g, int32_t mic) {
    return g.rate * (std::sin(g.directionDeg * Pi / 180.0) * (mic * g.spacing)) / 343.7;
}

// 5 gives 8, 8 stays 8, and 0 or 1 gives 1.
std::size_t PowerOfTwoAtLeast(std::size_t n) {
    std::size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// Real FFTs of one length with FFTW, for the oracle.
class Fftw {
public:
    // Both plans are tied to these two buffers, so each transform overwrites the last one's data
    // and callers get copies. A real signal of n samples needs only n / 2 + 1 bins.
    explicit Fftw(std::size_t n) : n_(n), real_(fftw_alloc_real(n)), spectrum_(fftw_alloc_complex(n / 2 + 1)) {
        forward_ = fftw_plan_dft_r2c_1d(static_cast<int>(n), real_, spectrum_, FFTW_ESTIMATE);
        inverse_ = fftw_plan_dft_c2r_1d(static_cast<int>(n), spectrum_, real_, FFTW_ESTIMATE);
    }
    ~Fftw() {
        fftw_destroy_plan(forward_);
        fftw_destroy_plan(inverse_);
        fftw_free(real_);
        fftw_free(spectrum_);
    }
    // A copy would destroy the same plans and free the same buffers twice.
    Fftw(const Fftw&) = delete;
    Fftw& operator=(const Fftw&) = delete;

    // The spectrum of `x` zero-padded to n.
    std::vector<std::complex<double>> Forward(const std::vector<double>& x) {
        // The whole buffer is cleared, not just the part behind x, because an earlier Inverse
        // leaves its output here. x must not be longer than n.
        std::fill(real_, real_ + n_, 0.0);
        std::copy(x.begin(), x.end(), real_);
        fftw_execute(forward_);
        std::vector<std::complex<double>> s(n_ / 2 + 1);
        for (std::size_t k = 0; k < s.size(); ++k) s[k] = {spectrum_[k][0], spectrum_[k][1]};
        return s;
    }
    // The first `length` samples of the inverse of `s` (scaled by 1/n).
    std::vector<double> Inverse(const std::vector<std::complex<double>>& s, std::size_t length) {
        // The bins are written afresh on every call because FFTW's complex-to-real transform
        // destroys its input.
        for (std::size_t k = 0; k < s.size(); ++k) {
            spectrum_[k][0] = s[k].real();
            spectrum_[k][1] = s[k].imag();
        }
        fftw_execute(inverse_);
        std::vector<double> y(real_, real_ + length);
        // FFTW does not normalise: forward followed by inverse multiplies the signal by n.
        for (double& v : y) v /= static_cast<double>(n_);
        return y;
    }

private:
    std::size_t n_;
    double* real_;
    fftw_complex* spectrum_;
    fftw_plan forward_, inverse_;
};

// White noise with every bin above 0.9 of Nyquist removed (periodic over its length).
std::vector<double> BandLimitedNoise(std::size_t n, uint32_t seed) {
    // A fixed seed repeats the same noise, so the measured errors can be compared between runs.
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal;
    std::vector<double> x(n);
    for (double& v : x) v = normal(rng);
    Fftw fft(n);
    auto s = fft.Forward(x);
    // Bin n / 2 is Nyquist, so 0.9 of Nyquist is bin 0.45 n. With n = 96000, bins above 43200 are
    // cleared, which is everything above 21.6 kHz at this rate.
    for (std::size_t k = 0; k < s.size(); ++k)
        if (static_cast<double>(k) > 0.45 * static_cast<double>(n)) s[k] = 0.0;
    return fft.Inverse(s, n);
}

// Output of length `total` on the effect's convention: the stream, run for
// extraLatency samples more, with those first samples dropped.
Rows RunSplit(SplitArray& array, const std::vector<double>& x, int64_t total, const std::vector<int32_t>& frames) {
    const int32_t mics = array.mics();
    const int64_t extra = array.plan().extraLatency, fed = total + extra;
    Rows out(static_cast<std::size_t>(mics), std::vector<double>(static_cast<std::size_t>(total)));
    // frames must not be empty. The buffers are sized once for the longest call and shorter calls
    // use the front part.
    int32_t longest = *std::max_element(frames.begin(), frames.end());
    std::vector<double> in(static_cast<std::size_t>(longest)), block(static_cast<std::size_t>(mics) * longest);
    std::size_t turn = 0;
    for (int64_t pos = 0; pos < fed;) {
        // Frame lengths are taken in rotation, and the last one is cut so that exactly `fed`
        // samples go in.
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames[turn++ % frames.size()], fed - pos));
        // Past the end of x the array is fed zeros, which pushes the delayed tail of the signal
        // out.
        for (int32_t i = 0; i < n; ++i)
            in[i] = pos + i < static_cast<int64_t>(x.size()) ? x[static_cast<std::size_t>(pos + i)] : 0.0;
        // The row stride passed is n, not the longest frame, so microphone m starts at m * n in
        // this call's block.
        EXPECT_TRUE(array.Process(in.data(), n, block.data(), n));
        // Stream sample `extra` lands at index 0. With extra = 100 and frames of 64, the first
        // call is dropped whole and the second is kept from i = 36.
        for (int32_t m = 0; m < mics; ++m)
            for (int32_t i = 0; i < n; ++i)
                if (pos + i >= extra)
                    out[m][static_cast<std::size_t>(pos + i - extra)] = block[static_cast<std::size_t>(m) * n + i];
        pos += n;
    }
    return out;
}

// The last microphone has the largest delay, so its size bounds them all; 512 more samples leave
// room for the filter tail. 6000 samples into 64 microphones 2.37 cm apart at 37 degrees give 6000
// + 1536 + 126 + 512 = 8174.
int64_t OutputLength(const ArrayGeometry& g, std::size_t input) {
    return static_cast<int64_t>(input) + Latency + static_cast<int64_t>(std::ceil(std::fabs(MicDelay(g, g.mics - 1)))) +
           512;
}

class SplitArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string path = kestrivox::testing::ModulePath();
        // A skip or a fatal failure in SetUp keeps the test body from running, so tests may use
        // module_ without checking it.
        if (path.empty()) GTEST_SKIP() << "built without the effect module";
        std::string error;
        module_ = ModuleLibrary::Open(path, error);
        ASSERT_NE(module_, nullptr) << error;
    }

    // The checks in here are not fatal, since gtest's ASSERT macros need a function returning
    // void. Callers must therefore test the result for null themselves.
    std::unique_ptr<SplitArray> Make(const ArrayGeometry& g, bool serial = false) {
        SplitPlan plan;
        std::string error;
        EXPECT_EQ(PlanArray(g, uint64_t{1} << 36, plan, error), PlanStatus::Ok) << error;
        std::unique_ptr<SplitArray> array = SplitArray::Create(*module_, plan, serial, error);
        EXPECT_NE(array, nullptr) << error;
        return array;
    }

    // Arrays are created from this library and must go first; as locals of the test body they are
    // destroyed before the fixture is.
    std::unique_ptr<ModuleLibrary> module_;
};

struct AccuracyCase {
    const char* name;
    ArrayGeometry geometry;
    // Whether the plan is expected to split the array.
    bool split;
    double worstDb;   // every microphone within
    double medianDb;  // and the median within
};

// The row at index 4 is the one run in serial mode; the test selects it by position, so keep it
// there when adding rows.
const AccuracyCase AccuracyCases[] = {
    {"500 mics 2.37 cm at 37 deg (up to 994 samples)", Geometry(500, 0.0237, 37.0), true, -50.0, -55.0},
    {"500 mics 2.37 cm at -37 deg", Geometry(500, 0.0237, -37.0), true, -50.0, -55.0},
    {"8 mics 100 m at 37 deg (up to 58,833 samples)", Geometry(8, 100.0, 37.0), true, -50.0, -55.0},
    {"8 mics 100 m at -37 deg, frames of 1000", Geometry(8, 100.0, -37.0, 1000), true, -50.0, -55.0},
    {"500 mics 1 cm end-fire, Serial", Geometry(500, 0.01, 90.0), true, -50.0, -55.0},
    {"64 mics 2.37 cm at 37 deg fit one instance", Geometry(64, 0.0237, 37.0), false, -61.0, -61.0},
};

class SplitAccuracy : public SplitArrayTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SplitAccuracy, MatchesTheIdealBandLimitedDelay) {
    const AccuracyCase& c = AccuracyCases[GetParam()];
    SCOPED_TRACE(c.name);
    const ArrayGeometry& g = c.geometry;
    const std::vector<double> x = BandLimitedNoise(2 * Rate, 19);
    std::unique_ptr<SplitArray> array = Make(g, GetParam() == 4);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->plan().split, c.split);
    const int64_t total = OutputLength(g, x.size());
    Rows y = RunSplit(*array, x, total, {g.frameSize});

    const double largest = std::fabs(MicDelay(g, g.mics - 1));
    // The spectrum's delay is circular, so the length must leave room for input, output and
    // largest shift. With 8 microphones 100 m apart this comes to 315,811 and rounds up to
    // 524,288. A negative shift wraps its early samples to the far end, beyond the `total` samples
    // compared.
    const std::size_t n = PowerOfTwoAtLeast(x.size() + static_cast<std::size_t>(total + largest) + 4096);
    Fftw fft(n);
    const auto spectrum = fft.Forward(x);
    std::vector<double> errors;
    std::vector<std::complex<double>> shifted(spectrum.size());
    for (int32_t m = 0; m < g.mics; ++m) {
        // The ideal output: the input delayed by 1536 samples plus the microphone's delay.
        const double shift = Latency + MicDelay(g, m);
        // Multiplying bin k by this phase delays the signal by `shift` samples, fractions
        // included, with no interpolation error of its own.
        for (std::size_t k = 0; k < spectrum.size(); ++k)
            shifted[k] = spectrum[k] * std::polar(1.0, -2.0 * Pi * static_cast<double>(k) * shift / n);
        const std::vector<double> ideal = fft.Inverse(shifted, static_cast<std::size_t>(total));
        double err = 0.0, ref = 0.0;
        for (int64_t t = 0; t < total; ++t) {
            err += (y[m][t] - ideal[t]) * (y[m][t] - ideal[t]);
            ref += ideal[t] * ideal[t];
        }
        // A ratio of energies, so 10 * log10 gives the relative rms error in dB: 1e-5 is -50 dB,
        // an rms error of about 0.3 percent.
        errors.push_back(10.0 * std::log10(err / ref));
    }
    auto worst = std::max_element(errors.begin(), errors.end());
    // Sorted in a copy because a position in `errors` is the microphone's number, which worstMic
    // still needs. For an even count this picks the upper middle value, the fifth smallest of 8.
    std::vector<double> sorted = errors;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    const int32_t worstMic = static_cast<int32_t>(worst - errors.begin());
    EXPECT_LE(*worst, c.worstDb) << "mic " << worstMic << " (delay " << MicDelay(g, worstMic) << " samples)";
    EXPECT_LE(median, c.medianDb);
    std::printf("[ accuracy ] %s: worst %.1f dB (mic %d), median %.1f dB\n", c.name, *worst, worstMic, median);
}

INSTANTIATE_TEST_SUITE_P(Arrays, SplitAccuracy, ::testing::Range<std::size_t>(0, std::size(AccuracyCases)));

// One instance fed the input directly, as a host without the split would run it.
Rows RunPlain(const ModuleLibrary& module, const ArrayGeometry& g, bool serial, const std::vector<double>& x,
              int64_t total, int32_t frame) {
    // Rate and frame size are set before Load, and Reset comes after the four properties, so the
    // stream starts with all of them in place.
    ReferenceHost host;
    host.SetInitialSampleRate(g.rate);
    host.SetInitialFrameSize(frame);
    std::string error;
    EXPECT_TRUE(host.Load(module, error)) << error;
    host.SetLogging(false);
    host.SetPropertyByte(2, serial ? 1 : 0);
    host.SetPropertyInt(0, g.mics);
    host.SetPropertyDouble(3, g.spacing);
    host.SetPropertyDouble(1, g.directionDeg);
    host.Reset();
    Rows out(static_cast<std::size_t>(g.mics), std::vector<double>(static_cast<std::size_t>(total)));
    std::vector<double> in(static_cast<std::size_t>(frame));
    // The last frame may be short: 8174 samples in frames of 256 make 31 full frames and one of
    // 238.
    for (int64_t pos = 0; pos < total; pos += frame) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(frame, total - pos));
        for (int32_t i = 0; i < n; ++i)
            in[i] = pos + i < static_cast<int64_t>(x.size()) ? x[static_cast<std::size_t>(pos + i)] : 0.0;
        host.Process(in.data(), n);
        for (int32_t m = 0; m < g.mics; ++m) std::copy_n(host.MicOutput(m).begin(), n, out[m].begin() + pos);
    }
    return out;
}

TEST_F(SplitArrayTest, ArraysThatFitKeepTheEffectsSamples) {
    const std::vector<double> x = BandLimitedNoise(6000, 3);
    for (bool serial : {false, true}) {
        // The 500 microphones have zero spacing, so every delay is 0 and the array fits one
        // instance despite its size.
        for (const ArrayGeometry& g :
             {Geometry(64, 0.0237, 37.0, 256), Geometry(500, 0.0, 0.0, 256), Geometry(3, 0.05, -60.0, 256)}) {
            SCOPED_TRACE(std::to_string(g.mics) + " mics, serial " + std::to_string(serial));
            std::unique_ptr<SplitArray> array = Make(g, serial);
            ASSERT_NE(array, nullptr);
            ASSERT_FALSE(array->plan().split);
            const int64_t total = OutputLength(g, x.size());
            // Exact equality of doubles, not a tolerance: an unsplit array must hand through the
            // effect's very samples.
            EXPECT_EQ(RunSplit(*array, x, total, {256}), RunPlain(*module_, g, serial, x, total, 256));
        }
    }
}

TEST_F(SplitArrayTest, FrameLengthsDoNotChangeTheStream) {
    const std::vector<double> x = BandLimitedNoise(9000, 5);
    for (const ArrayGeometry& g : {Geometry(500, 0.0237, 37.0), Geometry(8, 10.0, -50.0)}) {
        SCOPED_TRACE(std::to_string(g.mics) + " mics");
        const int64_t total = OutputLength(g, x.size());
        std::unique_ptr<SplitArray> steady = Make(g);
        // A second instance, because an array carries its filter history from call to call.
        std::unique_ptr<SplitArray> ragged = Make(g);
        ASSERT_TRUE(steady && ragged);
        Rows want = RunSplit(*steady, x, total, {1024});
        // Short frames first, then longer ones that grow the buffers mid-stream.
        EXPECT_EQ(RunSplit(*ragged, x, total, {1, 7, 256, 1023, 1025, 3000, 7}), want);
        // Reset starts the same stream again.
        ragged->Reset();
        // This run follows frames of up to 3000 samples, so it also shows that neither old history
        // nor grown buffers alter the stream after a Reset.
        EXPECT_EQ(RunSplit(*ragged, x, total, {1024}), want);
    }
}

TEST_F(SplitArrayTest, FramesAllocateNothingAndTakeNoLock) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    std::unique_ptr<SplitArray> array = Make(Geometry(500, 0.0237, 37.0, 512));
    ASSERT_NE(array, nullptr);
    std::vector<double> in(512, 0.25), out(500 * 512);
    // A first call outside the probe, so that any one-time setup it does is not counted.
    array->Process(in.data(), 512, out.data(), 512);
    for (int call = 0; call < 6; ++call) {
        // A new scope for each call, so a failure names the call that allocated or took a lock.
        kestrivox::host::ProbeScope scope;
        EXPECT_TRUE(array->Process(in.data(), 512, out.data(), 512));
        EXPECT_EQ(scope.counts().allocations, 0u) << "call " << call;
        EXPECT_EQ(scope.counts().locks, 0u) << "call " << call;
    }
}

}  // namespace
