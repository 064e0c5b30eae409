// Arrays of any aperture through the C API: the plan it reports, an impulse
// arriving on every microphone at 1536 + its delay (+ the plan's extra
// latency), the same samples as the host's split array, and the refusals
// (a sweep beyond the window, a plan beyond memory) with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "capi/kestrivox_host_c.h"
#include "host/module_library.h"
#include "host/split_array.h"
#include "host/split_plan.h"
#include "tests/capi/open_handle.h"
#include "tests/common/loaded_module.h"

namespace {

using kestrivox::testing::ModulePath;

// The tests never set this rate themselves: every expected delay below is worked out with it, so
// the opened handle has to start at 48000.
constexpr int32_t Rate = 48000;

class CapiSplit : public kestrivox::testing::OpenHandle {
protected:
    // Changes three settings on the open handle, and they stay until the next call. ASSERT_EQ
    // leaves this helper only, so after a refused setting the calling test still runs on, with the
    // failure recorded.
    void Set(int32_t mics, double spacing, double direction) {
        ASSERT_EQ(kestrivox_set_property_int(host_, KestrivoxPropMicCount, mics), KestrivoxOk);
        ASSERT_EQ(kestrivox_set_property_double(host_, KestrivoxPropSpacing, spacing), KestrivoxOk);
        ASSERT_EQ(kestrivox_set_property_double(host_, KestrivoxPropDirection, direction), KestrivoxOk);
    }

    // Uses EXPECT because a method that returns a value can't use ASSERT. The plan starts zeroed,
    // so a failed call doesn't hand the checks indeterminate fields.
    KestrivoxPlan Plan() {
        KestrivoxPlan plan{};
        EXPECT_EQ(kestrivox_plan(host_, &plan), KestrivoxOk) << kestrivox_last_error();
        return plan;
    }

    // `total` samples of every microphone for `input` followed by silence, in frames of `frame`.
    std::vector<std::vector<double>> Run(const std::vector<double>& input, int64_t total, int32_t frame) {
        // Read on each run, so the number of rows follows the latest Set.
        const int32_t mics = kestrivox_mic_count(host_);
        std::vector<std::vector<double>> rows(static_cast<std::size_t>(mics));
        // One block for all microphones: microphone m owns out[m * frame] up to out[(m + 1) *
        // frame], which is why `frame` is also passed as the distance between rows.
        std::vector<double> in(static_cast<std::size_t>(frame)), out(static_cast<std::size_t>(mics) * frame);
        // Works in whole frames, so each row is `total` rounded up to a multiple of `frame`: 1500
        // samples in frames of 1024 give rows of 2048.
        for (int64_t pos = 0; pos < total; pos += frame) {
            for (int32_t i = 0; i < frame; ++i)
                in[i] = pos + i < static_cast<int64_t>(input.size()) ? input[static_cast<std::size_t>(pos + i)] : 0.0;
            EXPECT_EQ(kestrivox_process(host_, in.data(), frame, out.data(), frame, mics), KestrivoxOk)
                << kestrivox_last_error();
            for (int32_t m = 0; m < mics; ++m)
                rows[m].insert(rows[m].end(), out.begin() + m * frame, out.begin() + (m + 1) * frame);
        }
        return rows;
    }
};

TEST_F(CapiSplit, ReportsThePlan) {
    Set(64, 0.0237, 37.0);
    KestrivoxPlan fits = Plan();
    EXPECT_EQ(fits.split, 0);
    EXPECT_EQ(fits.subArrays, 1);
    EXPECT_EQ(fits.instances, 1);
    EXPECT_EQ(fits.extraLatency, 0);
    // Microphone 0 has no delay, so 64 microphones span 63 spacings: 1.4931 m, times sin 37°, is
    // about 125.5 samples at 48000.
    EXPECT_NEAR(fits.largestDelay, 63 * 0.0237 * std::sin(37.0 * M_PI / 180.0) / 343.7 * Rate, 1e-9);

    Set(500, 0.0237, 37.0);
    KestrivoxPlan split = Plan();
    EXPECT_EQ(split.split, 1);
    // One spacing is about 1.992 samples here. 125 microphones span 124 spacings, about 247
    // samples, within the 256 checked below; three parts would need 167 microphones, about 331
    // samples.
    EXPECT_EQ(split.subArrays, 4);
    EXPECT_EQ(split.micsPerSubArray, 125);
    EXPECT_EQ(split.instances, 7);
    EXPECT_LE(split.largestRelativeDelay, 256.0);
    EXPECT_GT(split.memoryBytes, 125 * 3 * 1024 * 8);
    EXPECT_LT(split.expectedErrorDb, -55.0);
    KestrivoxSubArray last{};
    ASSERT_EQ(kestrivox_sub_array(host_, 3, &last), KestrivoxOk);
    EXPECT_EQ(last.firstMic, 375);
    EXPECT_EQ(last.micCount, 125);
    EXPECT_NEAR(last.wholeDelay + last.fraction, last.firstDelay, 1e-9);
    EXPECT_EQ(last.fractionInstance, 1);
    // Indices count from zero, so 3 is the last sub-array and 4 is one past the end.
    EXPECT_EQ(kestrivox_sub_array(host_, 4, &last), KestrivoxErrArgument);
    EXPECT_NE(std::string(kestrivox_last_error()).find("no sub-array 4 of 4"), std::string::npos);

    // A null buffer of size 0 asks for the length alone. That length leaves out the terminator,
    // hence the one extra character in the buffer and in the size passed next.
    int32_t length = kestrivox_plan_text(host_, nullptr, 0);
    ASSERT_GT(length, 0);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    ASSERT_EQ(kestrivox_plan_text(host_, text.data(), length + 1), length);
    EXPECT_NE(text.find("4 sub-arrays of 125 microphones"), std::string::npos) << text;
}

TEST_F(CapiSplit, AnImpulseArrivesOnEveryMicrophoneAtItsDelay) {
    // At -37 degrees the later microphones hear the sound first. Microphone 7 is then about 58833
    // samples early, so its peak can only lie inside the stream if the plan's extra latency makes
    // up for that.
    for (double direction : {37.0, -37.0}) {
        SCOPED_TRACE(direction);
        Set(8, 100.0, direction);
        KestrivoxPlan plan = Plan();
        ASSERT_EQ(plan.split, 1);
        // Clears the stream of the previous direction, whose impulse could otherwise still be in
        // the delay lines.
        ASSERT_EQ(kestrivox_reset(host_), KestrivoxOk);
        std::vector<double> impulse(1, 1.0);
        // The longest delay, 700 m times sin 37°, is about 58833 samples, so 60000 leaves over
        // 1100 samples after the last arrival.
        const int64_t total = 1536 + plan.extraLatency + 60000;
        auto rows = Run(impulse, total, 1024);
        for (int32_t m = 0; m < 8; ++m) {
            const double delay = m * 100.0 * std::sin(direction * M_PI / 180.0) / 343.7 * Rate;
            // Searches by magnitude, because a fractional delay spreads the impulse into positive
            // and negative samples. The signed check on *peak then rejects an inverted impulse.
            auto peak = std::max_element(rows[m].begin(), rows[m].end(),
                                         [](double a, double b) { return std::fabs(a) < std::fabs(b); });
            const double at = static_cast<double>(peak - rows[m].begin());
            EXPECT_NEAR(at, 1536.0 + plan.extraLatency + delay, 1.0) << "mic " << m;
            // An ideal delay that falls halfway between two samples leaves a peak of 2/pi, about
            // 0.637, so 0.6 sits just under the worst case.
            EXPECT_GT(*peak, 0.6) << "mic " << m;
        }
    }
}

TEST_F(CapiSplit, GivesTheHostsSplitArraySamples) {
    Set(500, 0.0237, -37.0);
    std::vector<double> x(5000);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.05 * i) + 0.3 * std::cos(1.7 * i);
    auto got = Run(x, 9216, 512);

    std::string error;
    auto module = kestrivox::host::ModuleLibrary::Open(ModulePath(), error);
    ASSERT_NE(module, nullptr) << error;
    // Fields not set here keep their defaults, so the match also needs those defaults to agree
    // with the handle's settings.
    kestrivox::host::ArrayGeometry g;
    g.mics = 500;
    g.spacing = 0.0237;
    g.directionDeg = -37.0;
    g.frameSize = 512;
    kestrivox::host::SplitPlan plan;
    ASSERT_EQ(kestrivox::host::PlanArray(g, uint64_t{1} << 36, plan, error), kestrivox::host::PlanStatus::Ok);
    auto split = kestrivox::host::SplitArray::Create(*module, plan, false, error);
    ASSERT_NE(split, nullptr) << error;
    std::vector<double> in(512), out(500 * 512);
    for (int64_t pos = 0; pos < 9216; pos += 512) {
        for (int32_t i = 0; i < 512; ++i) in[i] = pos + i < 5000 ? x[static_cast<std::size_t>(pos + i)] : 0.0;
        ASSERT_TRUE(split->Process(in.data(), 512, out.data(), 512));
        // Compares with no tolerance, and stops at the first microphone that differs instead of
        // reporting up to 500 per frame.
        for (int32_t m = 0; m < 500; ++m)
            ASSERT_TRUE(std::equal(out.begin() + m * 512, out.begin() + (m + 1) * 512, got[m].begin() + pos))
                << "mic " << m << " at " << pos;
    }
    // The split array was created from `module`, so it goes while the module is still held.
    split.reset();

    // A reset starts the same stream again; fitting settings go back to the one effect.
    ASSERT_EQ(kestrivox_reset(host_), KestrivoxOk);
    EXPECT_EQ(Run(x, 9216, 512), got);
    // Three spacings of 1 cm at 20 degrees are about 1.4 samples, far inside one window.
    Set(4, 0.01, 20.0);
    EXPECT_EQ(Plan().split, 0);
    EXPECT_EQ(Run(x, 2048, 512).size(), 4u);
}

TEST_F(CapiSplit, RefusesWhatItCannotRunAndWritesNothing) {
    // -7.0 marks samples nobody has written; a single changed value fails the all_of checks.
    std::vector<double> in(1024, 0.5), out(500 * 1024, -7.0);
    // 500 mics 1 cm apart reach 697 samples at 90 degrees: a sweep there cannot stay on one instance.
    Set(500, 0.01, 0.0);
    ASSERT_EQ(kestrivox_set_property_int(host_, KestrivoxPropSweep, 1), KestrivoxOk);
    EXPECT_EQ(kestrivox_process(host_, in.data(), 1024, out.data(), 1024, 500), KestrivoxErrArgument);
    EXPECT_NE(std::string(kestrivox_last_error()).find("sweeping source"), std::string::npos) << kestrivox_last_error();
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](double v) { return v == -7.0; }));
    // Without the sweep the same array runs, split.
    ASSERT_EQ(kestrivox_set_property_int(host_, KestrivoxPropSweep, 0), KestrivoxOk);
    EXPECT_EQ(kestrivox_process(host_, in.data(), 1024, out.data(), 1024, 500), KestrivoxOk) << kestrivox_last_error();

    // At 2 GHz 500 mics 100 m apart would need terabytes of delay line.
    ASSERT_EQ(kestrivox_set_sample_rate(host_, 2000000000), KestrivoxOk);
    // 499 spacings of 100 m take about 145 s, or 2.9e11 samples at this rate. As doubles that is
    // about 2.3 TB for the longest delay alone.
    Set(500, 100.0, 90.0);
    // The successful call above overwrote the marks, so they are laid again.
    std::fill(out.begin(), out.end(), -7.0);
    EXPECT_EQ(kestrivox_process(host_, in.data(), 1024, out.data(), 1024, 500), KestrivoxErrNoMemory);
    EXPECT_NE(std::string(kestrivox_last_error()).find("TB"), std::string::npos) << kestrivox_last_error();
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](double v) { return v == -7.0; }));
    KestrivoxPlan plan{};
    // A refused plan still fills in the struct, so the caller can see how much memory was wanted.
    EXPECT_EQ(kestrivox_plan(host_, &plan), KestrivoxErrNoMemory);
    EXPECT_GT(plan.memoryBytes, int64_t{1} << 40);
    char text[4096];
    ASSERT_GT(kestrivox_plan_text(host_, text, sizeof text), 0);
    EXPECT_NE(std::string(text).find("Refused:"), std::string::npos) << text;

    EXPECT_EQ(kestrivox_plan(nullptr, &plan), KestrivoxErrArgument);
    EXPECT_EQ(kestrivox_plan(host_, nullptr), KestrivoxErrArgument);
    // Null is accepted only together with size 0, as the length query; null with room claimed is
    // an error.
    EXPECT_EQ(kestrivox_plan_text(host_, nullptr, 10), -1);
}

}  // namespace
