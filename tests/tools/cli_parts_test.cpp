// The tool's own pieces, without running the binary: number and option
// parsing, the flush rule (and that it agrees with the C API), the choice of
// plotted microphones, the SVG document and the container by extension.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/effect_facts.h"
#include "tools/audio_files.h"
#include "tools/cli_common.h"
#include "tools/svg_plot.h"
#ifdef KESTRIVOX_HAVE_CAPI
#include "capi/kestrivox_host_c.h"
#endif

namespace kestrivox::tools {
namespace {

// Calls the tool's parsing, plotting and container helpers and the host's delay and flush formulas
// directly, comparing them with small tables and hand-built data. The tests share no state and can
// run in any order. When the C API is built in, the flush table is also put through it, so a
// change to one length rule without the other fails here.
struct NumberCase {
    const char* text;
    std::optional<int64_t> integer;
    std::optional<double> finite;
};

// The range ends differ on purpose: 1e999 overflows and is refused, while 1e-999 underflows and is
// accepted as 0. Twenty nines exceed the int64 range, so only the floating-point parser takes
// them.
TEST(CliParts, NumbersParseWholeStringsOnly) {
    const NumberCase cases[] = {
        {"0", 0, 0.0},
        {"-17", -17, -17.0},
        {"2.5", std::nullopt, 2.5},
        {"1e3", std::nullopt, 1000.0},
        {"0x10", std::nullopt, std::nullopt},  // decimal only: strtod alone would read 16
        {"0x1p4", std::nullopt, std::nullopt},
        {"-0X8", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"8 ", std::nullopt, std::nullopt},
        {" 8", 8, 8.0},  // leading blanks are skipped, as by strtol
        {"eight", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt},
        {"1e-999", std::nullopt, 0.0},
        {"99999999999999999999", std::nullopt, 1e20},
    };
    for (const NumberCase& c : cases) {
        // Comparing optionals checks both whether the text was accepted and the exact value.
        EXPECT_EQ(ParseInteger(c.text), c.integer) << "'" << c.text << "'";
        EXPECT_EQ(ParseFinite(c.text), c.finite) << "'" << c.text << "'";
    }
}

TEST(CliParts, OptionsTakeValuesInBothSpellings) {
    // A null third field marks an option that takes no value; the second field is the short
    // spelling, null if there is none.
    const std::vector<OptionSpec> specs = {{"--mics", nullptr, "N"}, {"--quiet", "-q", nullptr}};
    ParsedArgs a("process", {"in.wav", "--mics", "8", "-q", "out.wav"}, specs);
    EXPECT_EQ(a.positionals(), (std::vector<std::string>{"in.wav", "out.wav"}));
    EXPECT_EQ(a.Int("--mics", 1, 10), 8);
    EXPECT_TRUE(a.Has("--quiet"));
    // Everything after "--" is a file name, even if it starts with dashes.
    ParsedArgs b("process", {"--mics=-3", "--", "--odd-name.wav"}, specs);
    EXPECT_EQ(b.Int("--mics", -5, 5), -3);
    EXPECT_EQ(b.positionals(), (std::vector<std::string>{"--odd-name.wav"}));
    EXPECT_FALSE(b.Has("--quiet"));
    ParsedArgs c("process", {"--mics", "-", "-"}, specs);  // "-" alone is a name, and a value here
    EXPECT_EQ(c.Value("--mics"), "-");
    EXPECT_EQ(c.positionals(), (std::vector<std::string>{"-"}));
}

TEST(CliParts, OptionMistakesAreUsageErrors) {
    const std::vector<OptionSpec> specs = {{"--mics", nullptr, "N"}, {"--quiet", "-q", nullptr}};
    EXPECT_THROW(ParsedArgs("p", {"--nope"}, specs), UsageError);
    EXPECT_THROW(ParsedArgs("p", {"--mics"}, specs), UsageError);
    EXPECT_THROW(ParsedArgs("p", {"--quiet=yes"}, specs), UsageError);
    // The specs carry no type or range, so this mistake and the next two show up only when the
    // value is read, not when the arguments are parsed.
    EXPECT_THROW(ParsedArgs("p", {"--mics", "x"}, specs).Int("--mics", 0, 9), UsageError);
    EXPECT_THROW(ParsedArgs("p", {"--mics", "10"}, specs).Int("--mics", 0, 9), UsageError);
    EXPECT_THROW(ParsedArgs("p", {"--mics", "x"}, specs).Choice("--mics", {"a", "b"}), UsageError);
    // Choice returns the index into the list, so "B" gives 1.
    EXPECT_EQ(ParsedArgs("p", {"--mics", "B"}, specs).Choice("--mics", {"a", "b"}), 1u) << "choices ignore case";
}

struct FlushCase {
    int32_t mics;
    double spacing;
    double direction;
    int32_t rate;
    int64_t flush;
};

// The expected flush is 1536, plus the largest delay rounded up, plus 512 only if that delay is
// not a whole number of samples. With 8 microphones the last one has index 7, which gives 7
// samples at one sample per microphone.
TEST(CliParts, FlushCoversLatencyLargestDelayAndKernelHalfWidth) {
    // The sine of 30 degrees is 0.5, so the factor 2 cancels it.
    const double one = 2 * host::SpeedOfSound / 48000;  // one sample per microphone at 30 degrees
    const FlushCase cases[] = {
        {1, 0.5, 60, 48000, 1536},              // one microphone: no delay
        {8, one, 30, 48000, 1536 + 7},          // whole samples: exactly the largest delay
        {8, one, -30, 48000, 1536 + 7},         // the same magnitude the other way
        {4, 0.01, 0, 48000, 1536},              // broadside: no delay
        {8, 0.05, 30, 48000, 1536 + 25 + 512},  // 24.44 samples: rounded up, plus the half-width
        {500, 0.0, 90, 48000, 1536},            // no spacing
        {2, host::SpeedOfSound / 44100, 90, 44100, 1536 + 1},
    };
    for (const FlushCase& c : cases) {
        EXPECT_EQ(host::FlushLength(c.mics, c.spacing, c.direction, c.rate), c.flush)
            << c.mics << " mics, " << c.spacing << " m, " << c.direction << " deg, " << c.rate << " Hz";
#ifdef KESTRIVOX_HAVE_CAPI
        // A 1000-sample input must come out longer by exactly the flush.
        EXPECT_EQ(kestrivox_output_length(1000, c.mics, c.spacing, c.direction, c.rate), 1000 + c.flush)
            << "the tool and the C API must give one length";
#endif
    }
}

// The delay is index * spacing * sin(direction) / speed of sound * rate, here about 20.95 samples,
// and takes the sign of the direction. Writing 343.7 out also pins the host's constant. Microphone
// 0 is the reference, so its delay is exactly 0.
TEST(CliParts, MicDelaysFollowTheGeometry) {
    EXPECT_NEAR(host::MicDelay(3, 0.1, 30, 48000), 3 * 0.1 * 0.5 / 343.7 * 48000, 1e-12);
    EXPECT_NEAR(host::MicDelay(3, 0.1, -30, 48000), -3 * 0.1 * 0.5 / 343.7 * 48000, 1e-12);
    EXPECT_EQ(host::MicDelay(0, 0.1, 45, 48000), 0.0);
}

TEST(CliParts, PlottedMicsAreSpreadAndIncludeBothEnds) {
    EXPECT_EQ(PlottedMics(4, 16), (std::vector<int32_t>{0, 1, 2, 3}));
    std::vector<int32_t> many = PlottedMics(500, 16);
    ASSERT_EQ(many.size(), 16u);
    EXPECT_EQ(many.front(), 0);
    EXPECT_EQ(many.back(), 499);
    // Strictly rising indices also rule out a microphone plotted twice.
    for (std::size_t i = 1; i < many.size(); ++i) EXPECT_LT(many[i - 1], many[i]);
    // The tightest case: just one microphone has to be left out.
    EXPECT_EQ(PlottedMics(17, 16).size(), 16u);
    EXPECT_TRUE(PlottedMics(0, 16).empty());
}

TEST(CliParts, SvgHasOneTracePerPanelAndRowAndEscapesText) {
    PlotData plot;
    plot.title = "a <b> & c";
    for (int32_t mic = 0; mic < 3; ++mic) {
        PlotRow row;
        row.mic = mic;
        row.wave.assign(300, 0.0);
        row.wave[static_cast<std::size_t>(50 + mic)] = 1.0;
        // The marks sit where the impulses are, 50 + mic in the wave and 512 + mic in the impulse
        // response.
        row.expectedOnset = 50 + mic;
        row.impulse.assign(1024, 0.0);
        row.impulse[static_cast<std::size_t>(512 + mic)] = 1.0;
        row.expectedTap = 512 + mic;
        plot.rows.push_back(row);
    }
    std::string svg = RenderSvg(plot);
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
        return n;
    };
    // Three rows with two panels each make six traces.
    EXPECT_EQ(count("<polyline"), 6u);
    EXPECT_EQ(count("stroke-dasharray"), 6u) << "an expected-delay mark per trace";
    EXPECT_NE(svg.find("a &lt;b&gt; &amp; c"), std::string::npos);
    EXPECT_EQ(svg.find("a <b>"), std::string::npos);
    // The closing tag and its newline are 7 characters, so this checks that the document ends with
    // them.
    EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
    EXPECT_EQ(svg.find("nan"), std::string::npos);
}

// The extension is matched without regard to case, and 8 channels turn WAV into WAVEX. Only the
// last path component counts: the dot in "dir.x" does no harm, and "dir.wav/a" has no extension at
// all.
TEST(CliParts, ContainerFollowsTheExtension) {
    EXPECT_EQ(ContainerFor("a.wav", 2), SF_FORMAT_WAV);
    EXPECT_EQ(ContainerFor("a.WAV", 8), SF_FORMAT_WAVEX);
    EXPECT_EQ(ContainerFor("dir.x/a.flac", 2), SF_FORMAT_FLAC);
    EXPECT_EQ(ContainerFor("a.aif", 2), SF_FORMAT_AIFF);
    EXPECT_EQ(ContainerFor("a.w64", 2), SF_FORMAT_W64);
    EXPECT_THROW(ContainerFor("a", 2), UsageError);
    EXPECT_THROW(ContainerFor("dir.wav/a", 2), UsageError);
    EXPECT_THROW(ContainerFor("a.mp3", 2), UsageError);
}

}  // namespace
}  // namespace kestrivox::tools
