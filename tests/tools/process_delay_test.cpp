// `kestrivox process` puts each microphone's copy where the geometry says:
// delay i * spacing * sin(direction) / 343.7 * rate samples after Mic[0], on
// top of the 1536-sample latency, and the file holds the whole delayed signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/tools/direct_reference.h"
#include "tests/tools/signals.h"
#include "tests/tools/tool_runner.h"

namespace kestrivox::testing {
namespace {

constexpr int32_t Rate = 48000;
// 2 * 343.7 / 48000 m: at 30 degrees every microphone is exactly one sample later.
const double OneSampleSpacing = 2 * SpeedOfSound / Rate;

std::string Arg(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

class ProcessDelay : public ::testing::Test {
protected:
    ToolResult Process(const std::vector<double>& input, const std::vector<std::string>& options,
                       const std::string& outName = "out.wav") {
        WriteAudio(folder / "in.wav", {Rate, {input}});
        std::vector<std::string> args = {"process", "in.wav", outName, "--module", KESTRIVOX_MODULE_PATH};
        args.insert(args.end(), options.begin(), options.end());
        return RunTool(args, folder.path());
    }
    ScratchFolder folder;
};

TEST_F(ProcessDelay, IntegerDelaysAreExactCopiesOfTheInput) {
    const std::vector<double> input = ClicksAndSine(24000, Rate);
    ToolResult r = Process(input, {"--mics", "8", "--spacing", Arg(OneSampleSpacing), "--direction", "30"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "") << "a clean run prints nothing on stderr";
    Audio out = ReadAudio(folder / "out.wav");
    ASSERT_EQ(out.channels.size(), 8u);
    EXPECT_EQ(out.rate, Rate);
    // The whole delayed signal: input, latency and the largest delay (7 samples), nothing more.
    EXPECT_EQ(out.frames(), 24000 + Latency + 7);
    for (int mic = 0; mic < 8; ++mic) {
        double worst = 0.0;
        for (int64_t n = 0; n < out.frames(); ++n) {
            int64_t source = n - Latency - mic;
            double expected = source >= 0 && source < 24000 ? input[source] : 0.0;
            worst = std::max(worst, std::fabs(out.channels[mic][n] - expected));
        }
        // Float output of a single-tap filter: float rounding plus the FFT's ~1e-15.
        EXPECT_LT(worst, 1e-6) << "Mic[" << mic << "] differs from the input delayed by " << Latency + mic
                               << " samples by up to " << worst;
    }
    // The last input sample is the last sample of the latest microphone.
    EXPECT_NEAR(out.channels[7].back(), 0.25, 1e-6);
}

TEST_F(ProcessDelay, MeasuredDelayMatchesTheGeometryForIntegerSteps) {
    // Measured independently of the input: the lag of the cross-correlation peak with Mic[0].
    const std::vector<double> input = ClicksAndSine(12000, Rate);
    ToolResult r = Process(input, {"--mics", "8", "--spacing", Arg(OneSampleSpacing), "--direction", "30"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Audio out = ReadAudio(folder / "out.wav");
    ASSERT_EQ(out.channels.size(), 8u);
    for (int mic = 1; mic < 8; ++mic) {
        int bestLag = 0;
        double best = -1e300;
        for (int lag = -20; lag <= 20; ++lag) {
            double sum = 0;
            for (int64_t n = 2000; n < 12000; ++n) sum += out.channels[mic][n + lag] * out.channels[0][n];
            if (sum > best) {
                best = sum;
                bestLag = lag;
            }
        }
        EXPECT_EQ(bestLag, mic) << "Mic[" << mic << "]";
    }
}

TEST_F(ProcessDelay, FractionalDelaysFollowTheGeometry) {
    // 0.05 m at 30 degrees: 3.4914 samples per microphone. Measured from the
    // phase of a 500 Hz tone (period 96 samples, longer than twice the largest
    // delay of 24.4 samples, so the phase does not wrap).
    const double hz = 500.0, spacing = 0.05;
    const std::vector<double> input = Sine(48000, Rate, hz);
    ToolResult r = Process(input, {"--mics", "8", "--spacing", "0.05", "--direction", "30"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Audio out = ReadAudio(folder / "out.wav");
    ASSERT_EQ(out.channels.size(), 8u);
    const double step = spacing * std::sin(30 * Pi / 180) / SpeedOfSound * Rate;
    // Fractional delays: the latency, ceil(7 * step) and the filter's half-width.
    EXPECT_EQ(out.frames(), 48000 + Latency + static_cast<int64_t>(std::ceil(7 * step)) + 512);

    // Nothing is lost: run far past the file's end directly; every sample after it is zero.
    DirectRun run;
    run.mics = 8;
    run.spacing = spacing;
    run.direction = 30;
    auto longer = RunEffectDirect(run, ReadAudio(folder / "in.wav").channels.at(0), out.frames() + 4096);
    ASSERT_EQ(longer.size(), 8u);
    for (int mic = 0; mic < 8; ++mic) {
        double beyond = 0.0;
        for (std::size_t n = static_cast<std::size_t>(out.frames()); n < longer[mic].size(); ++n)
            beyond = std::max(beyond, std::fabs(longer[mic][n]));
        EXPECT_LT(beyond, 1e-12) << "Mic[" << mic << "] still has signal after the file ends";
    }

    const int64_t first = 4032, length = 96 * 380;  // steady state, whole periods
    const double mic0 = SineDelay(out.channels[0], Rate, hz, first, length);
    for (int mic = 1; mic < 8; ++mic) {
        double measured = SineDelay(out.channels[mic], Rate, hz, first, length) - mic0;
        measured -= 96.0 * std::round(measured / 96.0);
        const double ideal = mic * step;
        // The effect's filter is a truncated periodic interpolation kernel, so
        // at 500 Hz its phase delay differs from the ideal delay by the
        // truncation error. That error is computed here from the design rule
        // alone (long double), and the measured delay must match the designed
        // one to float precision. For these delays the designed kernel is off
        // the ideal by at most 3.6e-3 samples (Mic[7]), so 0.01 samples bounds
        // the ideal comparison with room for nothing else.
        const double designed = DesignedPhaseDelay(ideal, Rate, hz) - DesignedPhaseDelay(0.0, Rate, hz);
        EXPECT_NEAR(measured, designed, 1e-5)
            << "Mic[" << mic << "]: measured " << measured << " samples, designed " << designed;
        EXPECT_NEAR(measured, ideal, 0.01) << "Mic[" << mic << "]: measured " << measured << " samples, ideal " << ideal
                                           << " (error " << measured - ideal << ")";
    }
}

TEST_F(ProcessDelay, NegativeDirectionsDelayTowardsMicZero) {
    const std::vector<double> input = ClicksAndSine(6000, Rate);
    ToolResult r = Process(input, {"--mics", "4", "--spacing", Arg(OneSampleSpacing), "--direction", "-30"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Audio out = ReadAudio(folder / "out.wav");
    ASSERT_EQ(out.channels.size(), 4u);
    EXPECT_EQ(out.frames(), 6000 + Latency + 3) << "the largest |delay| is 3 samples";
    for (int mic = 0; mic < 4; ++mic) {
        double worst = 0.0;
        for (int64_t n = 0; n < out.frames(); ++n) {
            int64_t source = n - Latency + mic;  // earlier, not later
            double expected = source >= 0 && source < 6000 ? input[source] : 0.0;
            worst = std::max(worst, std::fabs(out.channels[mic][n] - expected));
        }
        EXPECT_LT(worst, 1e-6) << "Mic[" << mic << "] should lead Mic[0] by " << mic << " samples";
    }
}

// Delays beyond the filters' window run on sub-arrays; every output keeps the
// convention (the latency plus the microphone's delay), earlier or later.
TEST_F(ProcessDelay, WholeDelaysFarBeyondTheWindowAreExactCopies) {
    const std::vector<double> input = ClicksAndSine(6000, Rate);
    // 0.75 * 343.7 m at 90 degrees: 1050 samples per microphone, beyond -512..511 from microphone 1 on.
    const double spacing = 1050.0 * SpeedOfSound / Rate;
    for (const char* direction : {"90", "-90"}) {
        SCOPED_TRACE(direction);
        const int sign = direction[0] == '-' ? -1 : 1;
        ToolResult r =
            Process(input, {"--mics", "4", "--spacing", Arg(spacing), "--direction", direction, "--format", "double"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "") << "large delays are handled, so nothing is warned";
        Audio out = ReadAudio(folder / "out.wav");
        ASSERT_EQ(out.channels.size(), 4u);
        EXPECT_EQ(out.frames(), 6000 + Latency + 3 * 1050);
        for (int mic = 0; mic < 4; ++mic) {
            double worst = 0.0;
            for (int64_t n = 0; n < out.frames(); ++n) {
                int64_t source = n - Latency - sign * mic * 1050;
                double expected = source >= 0 && source < 6000 ? input[source] : 0.0;
                worst = std::max(worst, std::fabs(out.channels[mic][n] - expected));
            }
            // The input file holds float samples: the copies are exact to its rounding.
            EXPECT_LT(worst, 1e-7) << "Mic[" << mic << "] differs from the input delayed by "
                                   << Latency + sign * mic * 1050 << " samples by up to " << worst;
        }
    }
}

TEST_F(ProcessDelay, AlignRemovesExactlyTheLatency) {
    const std::vector<double> input = ClicksAndSine(10000, Rate);
    const std::vector<std::string> array = {"--mics", "5", "--spacing", "0.03", "--direction", "40"};
    ASSERT_EQ(Process(input, array, "plain.wav").exitCode, 0);
    std::vector<std::string> aligned = array;
    aligned.push_back("--align");
    ToolResult r = Process(input, aligned, "aligned.wav");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Audio plain = ReadAudio(folder / "plain.wav"), shifted = ReadAudio(folder / "aligned.wav");
    ASSERT_EQ(shifted.channels.size(), 5u);
    ASSERT_EQ(shifted.frames(), plain.frames() - Latency);
    for (int mic = 0; mic < 5; ++mic)
        for (int64_t n = 0; n < shifted.frames(); ++n)
            ASSERT_EQ(shifted.channels[mic][n], plain.channels[mic][n + Latency]) << "Mic[" << mic << "] n " << n;
    // Mic[0] now lines up with the input.
    for (int64_t n = 0; n < 10000; ++n) ASSERT_NEAR(shifted.channels[0][n], input[n], 1e-6) << n;
}

TEST_F(ProcessDelay, FloatOutputIsTheEffectsDoublesRoundedToFloat) {
    const std::vector<double> input = ClicksAndSine(9000, Rate, 1234.5);
    DirectRun run;
    run.mics = 6;
    run.spacing = 0.07;
    run.direction = -55;
    ToolResult r = Process(input, {"--mics", "6", "--spacing", "0.07", "--direction", "-55"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ToolResult d =
        Process(input, {"--mics", "6", "--spacing", "0.07", "--direction", "-55", "--format", "double"}, "out64.wav");
    ASSERT_EQ(d.exitCode, 0) << d.err;
    Audio single = ReadAudio(folder / "out.wav"), dbl = ReadAudio(folder / "out64.wav");
    // The tool saw the input as stored in the float WAV file.
    auto reference = RunEffectDirect(run, ReadAudio(folder / "in.wav").channels.at(0), single.frames());
    ASSERT_EQ(single.channels.size(), 6u);
    ASSERT_EQ(reference.size(), 6u);
    for (int mic = 0; mic < 6; ++mic) {
        int64_t worstAt = -1;
        for (int64_t n = 0; n < single.frames(); ++n) {
            if (single.channels[mic][n] != static_cast<double>(static_cast<float>(reference[mic][n]))) worstAt = n;
            ASSERT_EQ(dbl.channels[mic][n], reference[mic][n]) << "double output, Mic[" << mic << "] n " << n;
        }
        EXPECT_EQ(worstAt, -1) << "Mic[" << mic << "] sample " << worstAt << " is not the effect's double "
                               << "rounded to float";
    }
}

struct LayoutFrameCase {
    const char* layout;
    const char* frame;
};

TEST_F(ProcessDelay, LayoutAndFrameSizeDoNotChangeTheOutput) {
    const std::vector<double> input = ClicksAndSine(7000, Rate);
    const std::vector<std::string> array = {"--mics", "3", "--spacing", "0.2", "--direction", "12.5"};
    ASSERT_EQ(Process(input, array, "ref.wav").exitCode, 0);
    Audio reference = ReadAudio(folder / "ref.wav");
    const LayoutFrameCase cases[] = {{"serial", "1024"},   {"parallel", "7"}, {"serial", "1023"},
                                     {"parallel", "3000"}, {"serial", "256"}, {"parallel", "1"}};
    for (const LayoutFrameCase& c : cases) {
        std::vector<std::string> options = array;
        options.insert(options.end(), {"--layout", c.layout, "--frame", c.frame});
        ToolResult r = Process(input, options, "case.wav");
        ASSERT_EQ(r.exitCode, 0) << c.layout << " " << c.frame << ": " << r.err;
        Audio out = ReadAudio(folder / "case.wav");
        ASSERT_EQ(out.channels.size(), 3u) << c.layout << " " << c.frame;
        ASSERT_EQ(out.frames(), reference.frames()) << c.layout << " " << c.frame;
        for (int mic = 0; mic < 3; ++mic)
            for (int64_t n = 0; n < out.frames(); ++n)
                ASSERT_EQ(out.channels[mic][n], reference.channels[mic][n])
                    << c.layout << " frame " << c.frame << " Mic[" << mic << "] n " << n;
    }
}

}  // namespace
}  // namespace kestrivox::testing
