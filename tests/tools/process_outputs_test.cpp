// What `kestrivox process` writes besides the delays: the direction track, the
// plot, warnings for clamped values and clipped PCM, the channel choice,
// inputs and outputs of other file types, and silence on a quiet run.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/signals.h"
#include "tests/tools/tool_runner.h"

namespace kestrivox::testing {
namespace {

// Generates audio, runs the tool on it in a scratch folder and reads back the files and messages
// it produced. Expected values come from the options themselves or from a second run of the tool,
// so few numbers are stored here. The usual order is to write the input, build the command with
// Args, pass it to Run and assert exit code 0 before opening any output, since a failed run may
// leave nothing to read. Tests that depend on outside programs skip themselves when the configured
// path is empty.
constexpr int32_t Rate = 48000;

class ProcessOutputs : public ::testing::Test {
protected:
    std::vector<std::string> Args(const std::string& in, const std::string& out,
                                  const std::vector<std::string>& options) {
        std::vector<std::string> args = {"process", in, out, "--module", KESTRIVOX_MODULE_PATH};
        args.insert(args.end(), options.begin(), options.end());
        return args;
    }
    ToolResult Run(const std::vector<std::string>& args) { return RunTool(args, folder.path()); }
    ScratchFolder folder;
};

// Splits on newlines and commas only, with no quoting. Empty text gives no rows, a final newline
// adds none, and a blank line gives a row without cells, so check a row's size before indexing it.
// An empty cell at the end of a line is dropped.
std::vector<std::vector<std::string>> Csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream cellStream(line);
        for (std::string cell; std::getline(cellStream, cell, ',');) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

TEST_F(ProcessOutputs, DirectionTrackHasOneRowPerFrame) {
    WriteAudio(folder / "in.wav", {Rate, {Sine(20000, Rate, 300)}});
    // -12.5 has an exact binary form, so the value read back from the text can be compared for
    // equality below.
    ToolResult r = Run(Args("in.wav", "out.wav", {"--direction", "-12.5", "--direction-track", "track.csv"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto rows = Csv(ReadText(folder / "track.csv"));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time_s", "direction_deg"}));
    Audio out = ReadAudio(folder / "out.wav");
    // Rounds up, because a partial last frame has its row too: 21536 samples fill 21 frames of
    // 1024 and part of another, which makes 22 rows after the header.
    const std::size_t frames = static_cast<std::size_t>((out.frames() + 1023) / 1024);
    ASSERT_EQ(rows.size(), 1 + frames);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k].size(), 2u) << "row " << k;
        // Row k describes frame k - 1 and carries its start time, so row 2 should read about
        // 0.021333 s. The tolerance allows for a time printed with six decimals.
        EXPECT_NEAR(std::stod(rows[k][0]), (k - 1) * 1024.0 / Rate, 1e-6) << "row " << k;
        EXPECT_EQ(std::stod(rows[k][1]), -12.5) << "row " << k;
    }
}

TEST_F(ProcessOutputs, DirectionTrackFollowsTheSweep) {
    // Fast: one degree every 5 blocks; with frames of 1024 every fifth frame steps.
    WriteAudio(folder / "in.wav", {Rate, {Sine(60000, Rate, 300)}});
    ToolResult r =
        Run(Args("in.wav", "out.wav", {"--direction", "10", "--sweep", "fast", "--direction-track", "t.csv"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("sweeps"), std::string::npos) << "the sweep is mentioned: " << r.err;
    auto rows = Csv(ReadText(folder / "t.csv"));
    // More than 21 rows means at least 21 frames after the header, enough to see the direction
    // take several steps.
    ASSERT_GT(rows.size(), 21u);
    // The sweep has already moved by one degree in the first frame: frames 0 to 4 read 11, frames
    // 5 to 9 read 12. The division by 5 is between integers and drops the remainder, which creates
    // the steps.
    for (std::size_t k = 1; k < rows.size(); ++k)
        EXPECT_EQ(std::stod(rows[k][1]), 10.0 + 1.0 + static_cast<double>((k - 1) / 5)) << "frame " << k - 1;
}

struct ClampCase {
    std::vector<std::string> options;
    // A fragment to find anywhere in stderr, so a case may quote only the part that matters to it.
    std::string warning;
    // Channels expected in the output. The cases that leave out --mics expect 4, the count used
    // without that option.
    std::size_t channels;
};

TEST_F(ProcessOutputs, ClampedValuesAreReportedAsTheEffectKeptThem) {
    WriteAudio(folder / "in.wav", {Rate, {Sine(2000, Rate, 300)}});
    const ClampCase cases[] = {
        {{"--mics", "0"}, "--mics 0 is outside what the effect accepts; it uses 1", 1},
        {{"--mics", "1000"}, "--mics 1000 is outside what the effect accepts; it uses 500", 500},
        {{"--spacing", "-1"}, "--spacing -1 m is outside what the effect accepts; it uses 0 m", 4},
        {{"--spacing", "150"}, "it uses 100 m", 4},
        {{"--direction", "120"}, "--direction 120 degrees is outside what the effect accepts; it uses 90 degrees", 4},
    };
    for (const ClampCase& c : cases) {
        ToolResult r = Run(Args("in.wav", "out.w64", c.options));
        ASSERT_EQ(r.exitCode, 0) << c.options[0] << ": " << r.err;
        EXPECT_NE(r.err.find("kestrivox: warning: "), std::string::npos) << c.options[0];
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.options[0] << " " << c.options[1] << ": " << r.err;
        // Checks that the microphone count named in the warning is the one really used: a request
        // for 1000 must yield a file with 500 channels.
        EXPECT_EQ(ReadAudio(folder / "out.w64").channels.size(), c.channels) << c.options[0] << " " << c.options[1];
    }
}

TEST_F(ProcessOutputs, PcmOutputWarnsWithTheNumberOfClippedSamples) {
    std::vector<double> loud = Sine(5000, Rate, 200, 1.5);  // float input may exceed full scale
    WriteAudio(folder / "in.wav", {Rate, {loud}});
    // Floating-point output keeps values beyond full scale, so this run shows which samples the
    // PCM runs will have to clip.
    ToolResult f = Run(Args("in.wav", "float.wav", {"--mics", "2", "--format", "double"}));
    ASSERT_EQ(f.exitCode, 0) << f.err;
    Audio reference = ReadAudio(folder / "float.wav");
    long long expected = 0;
    // Counts over both channels together, as the warning must. Each comparison adds 0 or 1, and a
    // sample at exactly 1.0 is not counted.
    for (const auto& ch : reference.channels)
        for (double v : ch) expected += std::fabs(v) > 1.0;
    // Without any clipped sample the rest of the test would prove nothing.
    ASSERT_GT(expected, 0);
    for (const char* format : {"pcm16", "pcm24"}) {
        ToolResult r = Run(Args("in.wav", "pcm.wav", {"--mics", "2", "--format", format}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find(std::to_string(expected) + " samples clipped"), std::string::npos)
            << format << ": expected " << expected << " clipped samples; stderr: " << r.err;
        Audio pcm = ReadAudio(folder / "pcm.wav");
        double peak = 0;
        for (const auto& ch : pcm.channels)
            for (double v : ch) peak = std::max(peak, std::fabs(v));
        EXPECT_LE(peak, 1.0) << format << ": clipped, not wrapped";
        // Silent or far too quiet output would pass the upper bound, so the peak must also come
        // close to full scale.
        EXPECT_GT(peak, 0.99) << format;
    }
    // The same loud input in the default format must not bring up the warning.
    ToolResult quiet = Run(Args("in.wav", "f.wav", {"--mics", "2"}));
    EXPECT_EQ(quiet.err, "") << "float output does not clip";
}

TEST_F(ProcessOutputs, ChannelPicksOneChannelOfAMultichannelInput) {
    // The two channels carry different signals, so picking the wrong one changes the result.
    std::vector<double> left = Sine(3000, Rate, 250), right = ClicksAndSine(3000, Rate);
    WriteAudio(folder / "stereo.wav", {Rate, {left, right}});
    WriteAudio(folder / "right.wav", {Rate, {right}});
    ToolResult r = Run(Args("stereo.wav", "a.wav", {"--channel", "2", "--mics", "3", "--direction", "20"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(Run(Args("right.wav", "b.wav", {"--mics", "3", "--direction", "20"})).exitCode, 0);
    Audio a = ReadAudio(folder / "a.wav"), b = ReadAudio(folder / "b.wav");
    ASSERT_EQ(a.channels.size(), 3u);
    // Exact equality is fair: both runs get the same stored samples and the same array options,
    // and differ only in how the input is packed.
    EXPECT_EQ(a.channels, b.channels) << "--channel 2 is the second channel";
}

struct FileTypeCase {
    const char* input;  // made with sox from a float WAV
    const char* output;
    const char* format;
    int expectedSubtype;
    // Largest allowed difference of any sample; 0 demands identical values.
    double tolerance;  // against the float result
};

TEST_F(ProcessOutputs, ReadsAndWritesOtherFileTypes) {
    if (std::string(KESTRIVOX_SOX).empty()) GTEST_SKIP() << "sox not installed";
    std::vector<double> x = ClicksAndSine(8000, Rate);
    // Halving the signal leaves headroom, so that the integer formats add rounding but not
    // clipping to the comparison.
    for (double& v : x) v *= 0.5;
    WriteAudio(folder / "in.wav", {Rate, {x}});
    std::string sox = KESTRIVOX_SOX;
    // The / operator binds tighter than +, so each folder / name becomes a full path before the
    // command is joined together.
    ASSERT_EQ(std::system((sox + " " + folder / "in.wav" + " -b 24 " + folder / "in.flac").c_str()), 0);
    ASSERT_EQ(std::system((sox + " " + folder / "in.wav" + " -b 16 " + folder / "in.aiff").c_str()), 0);
    // The reference uses the untouched float input and the same array options as the cases, which
    // leaves the file types as the only difference.
    ASSERT_EQ(Run(Args("in.wav", "ref.wav", {"--mics", "4", "--direction", "45", "--spacing", "0.02"})).exitCode, 0);
    Audio reference = ReadAudio(folder / "ref.wav");
    // The tolerances cover rounding on the way in and on the way out. A 24-bit step is about
    // 1.2e-7 and a 16-bit step about 3.1e-5, so they allow roughly 17 and 3 steps. The double
    // output still carries the rounding of its 24-bit input, while float to float must match
    // exactly.
    const FileTypeCase cases[] = {
        {"in.flac", "out.flac", "pcm24", SF_FORMAT_PCM_24, 2e-6},
        {"in.aiff", "out.aiff", "pcm16", SF_FORMAT_PCM_16, 1e-4},
        {"in.flac", "out.caf", "double", SF_FORMAT_DOUBLE, 2e-6},
        {"in.wav", "out.rf64", "float", SF_FORMAT_FLOAT, 0},
    };
    for (const FileTypeCase& c : cases) {
        ToolResult r = Run(
            Args(c.input, c.output, {"--mics", "4", "--direction", "45", "--spacing", "0.02", "--format", c.format}));
        ASSERT_EQ(r.exitCode, 0) << c.input << " -> " << c.output << ": " << r.err;
        // libsndfile expects the format field to be zero when it opens an ordinary file for
        // reading. It fills the structure during the open, so the fields stay usable after the
        // close.
        SF_INFO info{};
        SNDFILE* f = sf_open((folder / c.output).c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << c.output;
        sf_close(f);
        // The format word combines container, byte order and sample encoding; the mask keeps only
        // the encoding.
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, c.expectedSubtype) << c.output;
        EXPECT_EQ(info.channels, 4) << c.output;
        Audio out = ReadAudio(folder / c.output);
        ASSERT_EQ(out.frames(), reference.frames()) << c.output;
        double worst = 0;
        for (int m = 0; m < 4; ++m)
            for (int64_t n = 0; n < out.frames(); ++n)
                worst = std::max(worst, std::fabs(out.channels[m][n] - reference.channels[m][n]));
        EXPECT_LE(worst, c.tolerance) << c.input << " -> " << c.output << " (" << c.format << ")";
    }
}

TEST_F(ProcessOutputs, SoxMadeInputsWork) {
    if (std::string(KESTRIVOX_SOX).empty()) GTEST_SKIP() << "sox not installed";
    // sox synthesises one second at 48000 Hz without an input file, so the result has 48000
    // samples and a header this project's helpers did not write.
    std::string cmd =
        std::string(KESTRIVOX_SOX) + " -n -r 48000 -b 32 -e float " + folder / "sine.wav" + " synth 1 sine 440";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ToolResult r = Run(Args("sine.wav", "out.wav", {"--mics", "8", "--direction", "30", "--quiet"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Audio out = ReadAudio(folder / "out.wav");
    EXPECT_EQ(out.channels.size(), 8u);
    // Only a lower bound, 48000 + 1536 = 49536, because the microphones' delays lengthen the file
    // further.
    EXPECT_GE(out.frames(), 48000 + Latency);
}

TEST_F(ProcessOutputs, NoProgressBarWhenStderrIsNotATerminal) {
    // Longer than the few seconds after which a terminal would show progress.
    WriteAudio(folder / "long.wav", {Rate, {Sine(Rate * 7, Rate, 100)}});
    ToolResult r = Run(Args("long.wav", "out.wav", {"--mics", "2"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Demands complete silence, so a warning would fail this as surely as a progress bar.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
}

// Follows the plot through three stages: the tool writes an SVG, rsvg-convert draws it as a PNG,
// and a Python script measures the picture. Each command must succeed before its result is used.
TEST_F(ProcessOutputs, PlotRendersToANonBlankImage) {
    if (std::string(KESTRIVOX_RSVG_CONVERT).empty() || std::string(KESTRIVOX_PYTHON3).empty())
        GTEST_SKIP() << "rsvg-convert or python3 not installed";
    WriteAudio(folder / "in.wav", {Rate, {ClicksAndSine(12000, Rate)}});
    ToolResult r =
        Run(Args("in.wav", "out.wav", {"--mics", "8", "--direction", "30", "--spacing", "0.1", "--plot", "plot.svg"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string svg = ReadText(folder / "plot.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    // The label of the last of the eight microphones, which a plot cut short would lack.
    EXPECT_NE(svg.find("Mic[7]"), std::string::npos);
    EXPECT_NE(svg.find("impulse response"), std::string::npos);
    std::string png = folder / "plot.png";
    std::string render = std::string(KESTRIVOX_RSVG_CONVERT) + " -f png -o " + png + " " + folder / "plot.svg";
    ASSERT_EQ(std::system(render.c_str()), 0);
    // The shell's redirection puts the script's figures into ink.txt, from which they are read
    // back.
    std::string measure =
        std::string(KESTRIVOX_PYTHON3) + " " + KESTRIVOX_PNG_INK + " " + png + " > " + folder / "ink.txt";
    ASSERT_EQ(std::system(measure.c_str()), 0);
    std::istringstream numbers(ReadText(folder / "ink.txt"));
    // The order must match the script's output. If a number is missing, it and those after it stay
    // 0 and fail the checks below.
    long width = 0, height = 0, ink = 0, colours = 0;
    numbers >> width >> height >> ink >> colours;
    EXPECT_GE(width, 800);
    EXPECT_GE(height, 300);
    // Sixteen traces, marks, axes and labels: well over a few thousand drawn pixels.
    EXPECT_GT(ink, 5000) << width << "x" << height << ", " << colours << " colours";
    EXPECT_GT(colours, 8) << "traces, marks and text in several colours";
}

}  // namespace
}  // namespace kestrivox::testing
