// How close `kestrivox process` comes to the ideal band-limited delay: the
// relative error of a microphone's output against the input delayed by an
// FFT phase ramp, over the delays the filters hold, and the group delay's
// deviation at low and high frequencies. The figures are printed; the bounds
// are a little looser than what was measured, so a worse filter fails.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/tools/ideal_delay.h"
#include "tests/tools/signals.h"
#include "tests/tools/tool_runner.h"

namespace kestrivox::testing {
namespace {

constexpr int32_t Rate = 48000;
constexpr std::size_t NoiseLength = 8192;
constexpr std::size_t Period = 32768;  // zero-padded: the ideal's tails stay clear of the wrap

std::string Arg(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Microphone 1 of a two-microphone array at 90 degrees, `delay` samples
// behind microphone 0, latency removed; doubles in and out.
// With `oneInstance`, the array runs as a sweep does, on one effect instance
// whatever the delay: it starts at 89 degrees, and its first step (at the
// first block) takes it to 90, where it stays until the input ends, long
// before the next step 25 blocks later. Without, delays beyond 256 samples
// run split as process plans them. With `keepLatency` the output keeps the
// 1536 samples (and with them the taps before the delay).
std::vector<double> DelayedByTheTool(const ScratchFolder& folder, const std::vector<double>& x, double delay,
                                     bool oneInstance = false, bool keepLatency = false) {
    WriteAudio(folder / "in.wav", {Rate, {x}}, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
    const double spacing = delay * SpeedOfSound / Rate;
    std::vector<std::string> args = {"process", "in.wav", "out.wav",   "--module",   KESTRIVOX_MODULE_PATH,
                                     "--mics",  "2",      "--spacing", Arg(spacing), "--format",
                                     "double"};
    args.insert(args.end(), {"--direction", oneInstance ? "89" : "90"});
    if (oneInstance) args.insert(args.end(), {"--sweep", "slow"});
    if (!keepLatency) args.push_back("--align");
    ToolResult r = RunTool(args, folder.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Audio out = ReadAudio(folder / "out.wav");
    return out.channels.size() == 2 ? out.channels[1] : std::vector<double>{};
}

double RelativeErrorDb(const std::vector<double>& got, const std::vector<double>& ideal) {
    long double error = 0, energy = 0;
    for (std::size_t n = 0; n < ideal.size(); ++n) {
        const double g = n < got.size() ? got[n] : 0.0;
        error += (g - ideal[n]) * static_cast<long double>(g - ideal[n]);
        energy += ideal[n] * static_cast<long double>(ideal[n]);
    }
    return 10.0 * std::log10(static_cast<double>(error / energy) + 1e-300);
}

struct AccuracyCase {
    double delay;       // samples
    double boundDb;     // the relative error as process runs it must stay below
    double oneBoundDb;  // and on one effect instance
};

TEST(DelayAccuracy, BandLimitedNoiseAgainstTheIdealDelay) {
    // Noise up to 0.9 of Nyquist (21.6 kHz at 48 kHz); half-sample fractions are the worst.
    // Measured: -66 dB at 0.25, -63 dB at x.5 up to 8.5, -62.6 at 64.5, -61.6 at 128.5,
    // -59.3 at 219.5; one instance -58.1 at 256.5, -53.0 at 365.5, -45.3 at 450.5, -30.7 at
    // 500.5, -13.6 at 510.5, where process splits the array and stays at -63.
    const std::vector<double> x = BandLimitedNoise(NoiseLength, 0.9, 7);
    const AccuracyCase cases[] = {
        {100.0, -200, -200},  {0.25, -63, -63},      {0.5, -60, -60},   {1.5, -60, -60},   {8.5, -60, -60},
        {64.5, -59.5, -59.5}, {128.5, -58.5, -58.5}, {219.5, -56, -56}, {256.5, -60, -55}, {365.5, -60, -50},
        {450.5, -60, -42},    {500.5, -60, -27.5},   {510.5, -60, -10},
    };
    ScratchFolder folder;
    std::printf("relative error against the ideal band-limited delay (noise to 0.9 Nyquist):\n");
    for (const AccuracyCase& c : cases) {
        const std::vector<double> ideal = IdealDelay(x, c.delay, Period);
        const std::vector<double> got = DelayedByTheTool(folder, x, c.delay);
        const std::vector<double> one = DelayedByTheTool(folder, x, c.delay, true);
        ASSERT_FALSE(got.empty());
        ASSERT_FALSE(one.empty());
        const double db = RelativeErrorDb(got, ideal), oneDb = RelativeErrorDb(one, ideal);
        std::printf("  delay %6.2f samples: %7.1f dB as process runs it, %7.1f dB on one instance\n", c.delay, db,
                    oneDb);
        EXPECT_LT(db, c.boundDb) << "delay " << c.delay << " samples: " << db << " dB";
        EXPECT_LT(oneDb, c.oneBoundDb) << "delay " << c.delay << " samples on one instance: " << oneDb << " dB";
    }
}

// Group delay of `h` at `hz`: Re(sum n h[n] e^-jwn / sum h[n] e^-jwn).
double GroupDelay(const std::vector<double>& h, double hz) {
    const long double w = 2 * 3.14159265358979323846L * hz / Rate;
    std::complex<long double> plain = 0, ramp = 0;
    for (std::size_t n = 0; n < h.size(); ++n) {
        const std::complex<long double> e = std::polar(1.0L, -w * static_cast<long double>(n));
        plain += static_cast<long double>(h[n]) * e;
        ramp += static_cast<long double>(n) * static_cast<long double>(h[n]) * e;
    }
    return static_cast<double>((ramp / plain).real());
}

struct RippleCase {
    double delay;
    double lowHz, highHz;  // the band the deviation is taken over
    double bound;          // samples, as process runs it
    double oneBound;       // on one instance
};

TEST(DelayAccuracy, GroupDelayRippleAtLowAndHighFrequencies) {
    // Measured: 0.036 samples at 0.9-1.1 kHz and 0.49 at 19.5-20.5 kHz for 0.5; 0.24 and 1.04 for
    // 64.5; one instance 0.18 and 0.92 at 256.5, 0.14 and 1.02 at 510.5 (split: as for 0.5).
    const RippleCase cases[] = {
        {0.5, 900, 1100, 0.05, 0.05},     {0.5, 19500, 20500, 0.6, 0.6},    {64.5, 900, 1100, 0.3, 0.3},
        {64.5, 19500, 20500, 1.25, 1.25}, {256.5, 900, 1100, 0.05, 0.25},   {256.5, 19500, 20500, 0.6, 1.1},
        {510.5, 900, 1100, 0.05, 0.2},    {510.5, 19500, 20500, 0.6, 1.25},
    };
    ScratchFolder folder;
    std::vector<double> impulse(1, 1.0);
    std::printf("largest group-delay deviation from the delay:\n");
    for (const RippleCase& c : cases) {
        const std::vector<double> h = DelayedByTheTool(folder, impulse, c.delay, false, true);
        const std::vector<double> one = DelayedByTheTool(folder, impulse, c.delay, true, true);
        ASSERT_FALSE(h.empty());
        double worst = 0, worstOne = 0;
        for (double hz = c.lowHz; hz <= c.highHz; hz += 10) {
            worst = std::max(worst, std::fabs(GroupDelay(h, hz) - Latency - c.delay));
            worstOne = std::max(worstOne, std::fabs(GroupDelay(one, hz) - Latency - c.delay));
        }
        std::printf("  delay %6.2f samples, %5.0f-%5.0f Hz: %.3g samples as process runs it, %.3g on one instance\n",
                    c.delay, c.lowHz, c.highHz, worst, worstOne);
        EXPECT_LT(worst, c.bound) << "delay " << c.delay << " at " << c.lowHz << "-" << c.highHz << " Hz";
        EXPECT_LT(worstOne, c.oneBound) << "delay " << c.delay << " at " << c.lowHz << "-" << c.highHz
                                        << " Hz on one instance";
    }
}

// |H(f) e^(j w (1536 + delay)) - 1| in dB: how far the response is from the ideal delay's.
double ResponseErrorDb(const std::vector<double>& h, double delay, double hz) {
    const long double w = 2 * 3.14159265358979323846L * hz / Rate;
    std::complex<long double> sum = 0;
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += static_cast<long double>(h[n]) *
               std::polar(1.0L, -w * (static_cast<long double>(n) - Latency - static_cast<long double>(delay)));
    return 20.0 * std::log10(static_cast<double>(std::abs(sum - 1.0L)) + 1e-300);
}

struct ResponseCase {
    double delay;
    double hz;
    double boundDb;  // on one instance
};

TEST(DelayAccuracy, ResponseErrorGrowsOnlyTowardsNyquist) {
    // Measured on one instance: 0.5 samples -72.2 dB at 1 kHz, -70.3 at 10 kHz, -60.4 at 20 kHz,
    // -54.7 at 22 kHz, -43.3 at 23.5 kHz (no real filter delays Nyquist by a fraction); 64.5
    // -71.6, -69.6, -59.8 at 1, 10, 20 kHz; 256.5 -65.2 and -53.5 at 1 and 20 kHz; 510.5 -17.3
    // and -9.5.
    const ResponseCase cases[] = {
        {0.5, 1000, -68},   {0.5, 10000, -66},   {0.5, 20000, -56},  {0.5, 22000, -50},
        {0.5, 23500, -38},  {64.5, 1000, -67},   {64.5, 10000, -65}, {64.5, 20000, -55},
        {256.5, 1000, -61}, {256.5, 20000, -49}, {510.5, 1000, -14}, {510.5, 20000, -6},
    };
    ScratchFolder folder;
    std::printf("response error against the ideal delay, one instance:\n");
    for (const ResponseCase& c : cases) {
        const std::vector<double> h = DelayedByTheTool(folder, {1.0}, c.delay, true, true);
        ASSERT_FALSE(h.empty());
        const double db = ResponseErrorDb(h, c.delay, c.hz);
        std::printf("  delay %6.2f samples at %5.0f Hz: %7.1f dB\n", c.delay, c.hz, db);
        EXPECT_LT(db, c.boundDb) << "delay " << c.delay << " at " << c.hz << " Hz";
    }
}

}  // namespace
}  // namespace kestrivox::testing
