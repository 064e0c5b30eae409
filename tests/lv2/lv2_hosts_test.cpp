// The plug-ins in LV2 hosts that we did not write: the data checked by
// lv2_validate against the LV2 schemas, read back by lv2info, and every size
// run by lv2apply on a file made with sox, held to exact delayed copies and to
// the kestrivox tool run with the same 32-bit control values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lv2/ports.h"
#include "tests/tools/tool_runner.h"

namespace kestrivox::testing {
namespace {

constexpr int32_t Rate = 48000;
constexpr int64_t Latency = 1536;
constexpr int64_t InputFrames = 12000;  // 0.25 s
const std::string BundleDir = KESTRIVOX_LV2_BUNDLE_DIR;
const std::map<std::string, std::string> Lv2Path = {{"LV2_PATH", KESTRIVOX_LV2_DIR}};

// What a 32-bit control port carries for `value`, written in full, so that a
// double read from the text is that float exactly.
std::string Float32(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(static_cast<float>(value)));
    return text;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

class Lv2Hosts : public ::testing::Test {
protected:
    // A mono 32-bit float WAV made with sox: a chirp from 200 Hz to 3 kHz that
    // starts at full slope, so a copy one sample off shows from the first sample.
    std::vector<double> MakeInput() {
        ToolResult r =
            RunProgram(KESTRIVOX_SOX,
                       {"-n", "-r", std::to_string(Rate), "-c", "1", "-b", "32", "-e", "floating-point", "in.wav",
                        "synth", std::to_string(InputFrames) + "s", "sine", "200-3000", "vol", "0.5"},
                       folder.path());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        Audio in = ReadAudio(folder / "in.wav");
        EXPECT_EQ(in.channels.size(), 1u);
        EXPECT_EQ(in.frames(), InputFrames);
        return in.channels.empty() ? std::vector<double>{} : in.channels[0];
    }

    Audio Apply(int32_t mics, const std::map<std::string, std::string>& controls, const std::string& out) {
        std::vector<std::string> args = {"-i", "in.wav", "-o", out};
        for (const auto& [symbol, value] : controls) args.insert(args.end(), {"-c", symbol, value});
        args.push_back(lv2::PluginUri(mics));
        ToolResult r = RunProgram(KESTRIVOX_LV2APPLY, args, folder.path(), Lv2Path);
        EXPECT_EQ(r.exitCode, 0) << "lv2apply " << Lines(args) << r.err;
        return ReadAudio(folder / out);
    }

    ScratchFolder folder;
};

TEST_F(Lv2Hosts, TheDataPassesLv2Validate) {
    ToolResult r =
        RunProgram(KESTRIVOX_LV2_VALIDATE, {BundleDir + "/manifest.ttl", BundleDir + "/kestrivox.ttl"}, folder.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("Found 0 errors"), std::string::npos) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("warning"), std::string::npos) << r.out << r.err;
}

TEST_F(Lv2Hosts, Lv2infoListsEveryPluginWithItsPorts) {
    for (int32_t mics : lv2::ArraySizes) {
        SCOPED_TRACE(std::to_string(mics) + " microphones");
        ToolResult r = RunProgram(KESTRIVOX_LV2INFO, {lv2::PluginUri(mics)}, folder.path(), Lv2Path);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string& info = r.out;
        std::vector<std::string> expected = {
            "Name:              Kestrivox " + std::to_string(mics) + "-Mic Array",
            "Has latency:       yes, reported by port " + std::to_string(lv2::PortLatency),
            "Optional Features: http://lv2plug.in/ns/lv2core#hardRTCapable",
            "Symbol:      direction",
            "Name:        Source Direction",
            "Minimum:     -90.000000",
            "Maximum:     90.000000",
            "Symbol:      spacing",
            "Name:        Mic Distance",
            "Maximum:     100.000000",
            "Default:     0.010000",
            "Symbol:      sweep",
            "Name:        Circolar Source Moving",
            "0 = \"None\"",
            "1 = \"Slow\"",
            "2 = \"Medium\"",
            "3 = \"Fast\"",
            "http://lv2plug.in/ns/lv2core#enumeration",
            "Symbol:      current_direction",
            "Symbol:      alias_distance",
            "Name:        Spatial-Alias Critical Distance",
            "Symbol:      latency",
            "http://lv2plug.in/ns/lv2core#reportsLatency",
            "Symbol:      input",
            "Name:        Input",
            "Symbol:      mic_0",
            "Name:        Mic[0]",
            "Symbol:      mic_" + std::to_string(mics - 1),
            "Name:        Mic[" + std::to_string(mics - 1) + "]"};
        for (const std::string& line : expected) EXPECT_NE(info.find(line), std::string::npos) << line;
        EXPECT_EQ(info.find("Required Features"), std::string::npos) << "a plug-in requires no host feature";
        EXPECT_EQ(info.find("Symbol:      mic_" + std::to_string(mics) + "\n"), std::string::npos);
        // Units as the units extension names them.
        EXPECT_EQ(info.find("Port " + std::to_string(lv2::PortFirstMic + static_cast<uint32_t>(mics)) + ":"),
                  std::string::npos);
    }
}

// One sample between neighbours at 30 degrees: every microphone is the input
// delayed by 1536 + i samples. The spacing travels as a float, which moves
// microphone i by i * 1.9e-8 samples; on this chirp that stays below 1e-6.
TEST_F(Lv2Hosts, Lv2applyGivesExactDelayedCopiesAtEverySize) {
    std::vector<double> input = MakeInput();
    ASSERT_EQ(static_cast<int64_t>(input.size()), InputFrames);
    for (int32_t mics : lv2::ArraySizes) {
        SCOPED_TRACE(std::to_string(mics) + " microphones");
        std::string out = "out" + std::to_string(mics) + ".wav";
        Audio y = Apply(mics, {{"spacing", Float32(2 * 343.7 / Rate)}, {"direction", "30"}}, out);
        ASSERT_EQ(y.channels.size(), static_cast<std::size_t>(mics));
        ASSERT_EQ(y.frames(), InputFrames);
        EXPECT_EQ(y.rate, Rate);
        for (int32_t mic = 0; mic < mics; ++mic) {
            double worst = 0.0;
            int64_t at = 0;
            for (int64_t n = 0; n < InputFrames; ++n) {
                int64_t source = n - Latency - mic;
                double expected = source >= 0 ? input[static_cast<std::size_t>(source)] : 0.0;
                double error =
                    std::fabs(y.channels[static_cast<std::size_t>(mic)][static_cast<std::size_t>(n)] - expected);
                if (error > worst) worst = error, at = n;
            }
            EXPECT_LT(worst, 1e-6) << "Mic[" << mic << "] differs from the input delayed by " << Latency + mic
                                   << " samples by up to " << worst << " (at sample " << at << ")";
        }
    }
}

// Fractional delays and the sweep: lv2apply and `kestrivox process`, given the
// same 32-bit values, produce the same samples.
TEST_F(Lv2Hosts, Lv2applyMatchesTheToolWithTheSameValues) {
    MakeInput();
    struct Case {
        int32_t mics;
        double spacing, direction;
        const char* sweep;  // the port's value and the tool's name
        const char* sweepName;
    };
    const Case cases[] = {
        {8, 0.05, 17.5, "0", "none"},      // 24.4 samples a step and a fraction everywhere
        {4, 0.0123, -42.25, "0", "none"},  // negative: the higher microphones lead
        {16, 0.02, -80.0, "3", "fast"},    // the sweep moves the source while it runs
    };
    for (const Case& c : cases) {
        std::string label = std::to_string(c.mics) + " mics, " + Float32(c.spacing) + " m, " + Float32(c.direction) +
                            " deg, sweep " + c.sweepName;
        SCOPED_TRACE(label);
        Audio lv2 =
            Apply(c.mics, {{"spacing", Float32(c.spacing)}, {"direction", Float32(c.direction)}, {"sweep", c.sweep}},
                  "lv2.wav");
        // lv2apply runs the plug-in one frame per call, the tool 1024 frames per call:
        // the output does not depend on the frame, the sweep's steps included.
        ToolResult r = RunProgram(KESTRIVOX_TOOL_PATH,
                                  {"process", "in.wav", "tool.wav", "--module", BundleDir + "/kestrivox.so", "--mics",
                                   std::to_string(c.mics), "--spacing", Float32(c.spacing), "--direction",
                                   Float32(c.direction), "--sweep", c.sweepName, "--format", "float", "--quiet"},
                                  folder.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Audio tool = ReadAudio(folder / "tool.wav");
        ASSERT_EQ(lv2.channels.size(), static_cast<std::size_t>(c.mics));
        ASSERT_EQ(tool.channels.size(), static_cast<std::size_t>(c.mics));
        ASSERT_EQ(lv2.frames(), InputFrames);
        ASSERT_GE(tool.frames(), InputFrames) << "the tool also writes the flush";
        double worst = 0.0, largest = 0.0;
        for (int32_t mic = 0; mic < c.mics; ++mic)
            for (int64_t n = 0; n < InputFrames; ++n) {
                double a = lv2.channels[static_cast<std::size_t>(mic)][static_cast<std::size_t>(n)];
                double b = tool.channels[static_cast<std::size_t>(mic)][static_cast<std::size_t>(n)];
                worst = std::max(worst, std::fabs(a - b));
                largest = std::max(largest, std::fabs(b));
            }
        EXPECT_GT(largest, 0.1) << "the signal came through";
        // The same doubles rounded to float the same way.
        EXPECT_EQ(worst, 0.0) << "lv2apply and the tool differ by up to " << worst;
    }
}

}  // namespace
}  // namespace kestrivox::testing
