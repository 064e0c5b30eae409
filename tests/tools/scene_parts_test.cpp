// The scene tool's pieces: its JSON reader, the scene file's checks, and the
// noise streams that the Python package reproduces value for value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/cli_common.h"
#include "tools/json_value.h"
#include "tools/scene_file.h"
#include "tools/scene_plot.h"
#include "tools/sensor_noise.h"

namespace kestrivox::tools {
namespace {

// The backslashes are doubled in the C++ string, so the escapes reach the reader unresolved and it
// must decode them itself. U+00E9 becomes the two UTF-8 bytes c3 a9, and the surrogate pair joins
// into one four-byte character, f0 9f 98 80.
TEST(JsonReader, ReadsEveryKindOfValue) {
    JsonValue v = ParseJson(" {\"a\": [1, -2.5e3, true, false, null], \"s\": \"x\\u00e9\\ud83d\\ude00\\n\\\"\"} ");
    ASSERT_EQ(v.kind(), JsonValue::Kind::Object);
    const JsonValue* a = v.Find("a");
    // Fatal checks, because the lines below read through this pointer and index the array.
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->items().size(), 5u);
    EXPECT_EQ(a->items()[1].AsNumber(), -2500.0);
    EXPECT_TRUE(a->items()[2].AsBool());
    EXPECT_TRUE(a->items()[4].IsNull());
    EXPECT_EQ(v.Find("s")->AsString(), "x\xc3\xa9\xf0\x9f\x98\x80\n\"");
}

// Columns count from 1. In the first case the closing brace after the comma is the ninth
// character. A text that ends too early is placed one past its last character, so the five
// characters of an unclosed "[1, 2" give column 6. A repeated key is placed at its opening quote,
// a number out of range at its first digit, and a lone surrogate just after its escape.
TEST(JsonReader, NamesWhereTheTextGoesWrong) {
    struct Case {
        const char* text;
        const char* where;  // expected at the start of the message
    };
    const std::vector<Case> cases = {
        {"{\"a\": 1,}", "line 1, column 9"},            // trailing comma
        {"{\n  \"a\": 01\n}", "line 2, column 9"},      // leading zero: the 1 is unexpected
        {"{\"a\": 'x'}", "line 1, column 7"},           // single quotes
        {"{\"a\": 1} 2", "line 1, column 10"},          // text after the document
        {"[1, 2", "line 1, column 6"},                  // not closed
        {"{\"a\": 1, \"a\": 2}", "line 1, column 10"},  // repeated key
        {"\"\\ud800\"", "line 1, column 8"},            // lone surrogate
        {"{\"a\": 1e999}", "line 1, column 7"},         // out of range
        {"", "line 1, column 1"},
    };
    for (const Case& c : cases) {
        try {
            ParseJson(c.text);
            // Records the failure without leaving the test, so one accepted text does not hide the
            // cases after it.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const JsonSyntaxError& e) {
            // A search backwards from position 0 can match only at the start, which makes this a
            // prefix test; the wording after the position stays free.
            EXPECT_EQ(std::string(e.what()).rfind(c.where, 0), 0u) << c.text << " -> " << e.what();
        }
    }
}

// The two depths bracket the limit: 60 nested arrays must still be read, while 100000 must end in
// an exception.
TEST(JsonReader, RefusesNestingThatWouldExhaustTheStack) {
    EXPECT_THROW(ParseJson(std::string(100000, '[')), JsonSyntaxError);
    EXPECT_NO_THROW(ParseJson(std::string(60, '[') + std::string(60, ']')));
}

// The comparison is exact, so the text must carry enough digits to give the same double back. The
// last value lies above 2^53, where doubles are 2 apart: the literal is already 12345678901234568
// before it is written.
TEST(JsonReader, NumbersReadBackExactly) {
    for (double v : {0.1, 1.0 / 3.0, 2 * 343.7 / 48000, -1e-300, 12345678901234567.0})
        EXPECT_EQ(ParseJson(JsonNumber(v)).AsNumber(), v) << JsonNumber(v);
    // Digits that are not needed must not show: 17 significant ones would give
    // 0.050000000000000003.
    EXPECT_EQ(JsonNumber(0.05), "0.05");
    // JSON has no way to write NaN.
    EXPECT_EQ(JsonNumber(NAN), "null");
}

TEST(SceneFile, ReadsEveryFieldAndResolvesFilesAgainstTheFolder) {
    Scene s = ParseScene(R"({"array": {"mics": 8, "spacing": 0.05, "rate": 44100, "frame": 333, "layout": "Serial"},
        "duration": 2.5,
        "sources": [{"file": "a.wav", "channel": 2, "direction": -30, "sweep": "FAST", "gain_db": -6, "start": 0.5},
                    {"file": "/abs/b.wav"}],
        "noise": {"type": "pink", "snr_db": 12, "seed": 9007199254740991}})",
                         "/data");
    EXPECT_EQ(s.mics, 8);
    EXPECT_EQ(s.rate, 44100);
    EXPECT_EQ(s.frame, 333);
    EXPECT_TRUE(s.serial);
    EXPECT_EQ(s.duration, 2.5);
    ASSERT_EQ(s.sources.size(), 2u);
    // The relative name is joined to the folder given as the second argument; the absolute one
    // below must stay as it is.
    EXPECT_EQ(s.sources[0].file, "/data/a.wav");
    EXPECT_EQ(s.sources[0].channel, 2);
    EXPECT_EQ(s.sources[0].sweep, "Fast");
    EXPECT_EQ(s.sources[1].file, "/abs/b.wav");
    // The second source gives only its file, so this is the default.
    EXPECT_EQ(s.sources[1].sweep, "None");
    ASSERT_TRUE(s.noise);
    EXPECT_EQ(s.noise->colour, NoiseColour::Pink);
    // 2^53 - 1: up to here whole numbers are exact as doubles, so the seed must arrive unchanged.
    EXPECT_EQ(s.noise->seed, 9007199254740991ull);
}

// A message must hold the path to the field, with the index of the source in brackets. Text that
// is not valid JSON must also arrive as a RuntimeError, and still tell the reader's line and
// column.
TEST(SceneFile, NamesTheBadField) {
    struct Case {
        const char* text;
        const char* field;
    };
    const std::vector<Case> cases = {
        {R"({"sources": []})", "sources: must list"},
        {R"({})", "sources: missing"},
        {R"({"sources": [{"file": "a.wav", "gian_db": 3}]})", "sources[0].gian_db: unknown field"},
        {R"({"sources": [{"direction": 3}]})", "sources[0].file: missing"},
        {R"({"sources": [{"file": "a.wav", "direction": 91}]})", "sources[0].direction: must be from -90 to 90"},
        {R"({"sources": [{"file": "a.wav", "sweep": "quick"}]})", "sources[0].sweep: must be one of"},
        {R"({"sources": [{"file": "a.wav", "start": -1}]})", "sources[0].start"},
        {R"({"sources": [{"file": "a.wav", "channel": 1.5}]})", "sources[0].channel: must be a whole number"},
        {R"({"array": {"mics": 0}, "sources": [{"file": "a.wav"}]})", "array.mics"},
        {R"({"array": {"mics": "8"}, "sources": [{"file": "a.wav"}]})", "array.mics: must be a number"},
        {R"({"array": {"spacing": 101}, "sources": [{"file": "a.wav"}]})", "array.spacing"},
        {R"({"array": {"frame": 0}, "sources": [{"file": "a.wav"}]})", "array.frame"},
        {R"({"sources": [{"file": "a.wav"}], "noise": {"type": "white"}})", "noise.snr_db: missing"},
        {R"({"sources": [{"file": "a.wav"}], "noise": {"snr_db": 10, "type": "brown"}})", "noise.type"},
        {R"({"sources": [{"file": "a.wav"}], "noise": {"snr_db": 10, "seed": -1}})", "noise.seed"},
        {R"({"sources": [{"file": "a.wav"}], "duration": 0})", "duration: must be more than 0"},
        {R"({"sources": [{"file": "a.wav"}],})", "not valid JSON: line 1, column 33"},
    };
    for (const Case& c : cases) {
        try {
            ParseScene(c.text, "");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const RuntimeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << c.text << " -> " << e.what();
        }
    }
}

TEST(SensorNoise, StreamsAreReproducibleBlockwiseAndIndependent) {
    for (NoiseColour colour : {NoiseColour::White, NoiseColour::Pink}) {
        // The first two streams are built alike and must agree value for value; the third differs
        // only in its second argument.
        NoiseStream whole(7, 3, colour), blocks(7, 3, colour), other(7, 4, colour);
        std::vector<double> a(5000), b(5000), c(5000);
        whole.Next(a.data(), 5000);
        // 5000 is not a multiple of 333: fifteen full blocks give 4995 samples and the last call
        // asks for 5. The result must not depend on how the calls are cut.
        for (int64_t at = 0; at < 5000; at += 333) blocks.Next(b.data() + at, std::min<int64_t>(333, 5000 - at));
        other.Next(c.data(), 5000);
        EXPECT_EQ(a, b);
        if (colour == NoiseColour::White) {
            // Pink noise's slow rows make short windows of two independent streams look alike; the
            // Python tests measure its independence over whole scenes.
            double var = 0, cross = 0;
            for (int i = 0; i < 5000; ++i) {
                var += a[i] * a[i];
                cross += a[i] * c[i];
            }
            EXPECT_NEAR(var / 5000, 1.0, 0.06);
            EXPECT_LT(std::fabs(cross / var), 0.05);  // 3.5 standard deviations of the estimate
        }
        // The stream has already given 5000 samples, so equality here shows that rewinding
        // restores its whole state.
        whole.Rewind();
        std::vector<double> again(5000);
        whole.Next(again.data(), 5000);
        EXPECT_EQ(again, a);
    }
}

}  // namespace
}  // namespace kestrivox::tools

namespace kestrivox::tools {
namespace {

TEST(SceneSteeredResponse, PeaksAtEachSourcesDirection) {
    // Two noise sources on 12 microphones with whole-sample delays: 2 samples per
    // microphone (30 degrees) and -1 sample per microphone (asin(-1/4) = -14.48 degrees).
    constexpr int32_t rate = 48000, mics = 12, n = 8192;
    // Sound travels this spacing in 4 samples, about 2.86 cm. A source at 30 degrees then arrives
    // 4 * sin(30) = 2 samples apart from one microphone to the next.
    const double spacing = 2.0 * 343.7 / rate / 0.5;
    NoiseStream a(1, 0, NoiseColour::White), b(2, 0, NoiseColour::White);
    // The 64 extra samples leave room for the shifts below. With 12 microphones the indices run
    // from 32 - 22 = 10 up to 8191 + 32 + 11 = 8234, inside the 8256 samples.
    std::vector<double> sa(n + 64), sb(n + 64);
    a.Next(sa.data(), n + 64);
    b.Next(sb.data(), n + 64);
    std::vector<std::vector<double>> segment(mics, std::vector<double>(n));
    std::vector<int32_t> index;
    for (int32_t m = 0; m < mics; ++m) {
        index.push_back(m);
        for (int32_t t = 0; t < n; ++t)
            segment[m][t] =
                sa[static_cast<std::size_t>(t + 32 - 2 * m)] + 0.7 * sb[static_cast<std::size_t>(t + 32 + m)];
    }
    // The last argument works out to 6000 Hz, where the spacing is half a wavelength; above it,
    // one direction can look like another.
    std::vector<double> db = SteeredResponse(segment, index, spacing, rate, 200.0, 343.7 / (2 * spacing));
    ASSERT_EQ(db.size(), 181u);
    // Looks only within 8 degrees of the centre, so the weaker source is found although the other
    // is louder. Entry d + 90 belongs to direction d, so the centre must stay between -82 and 82.
    auto peakNear = [&](int centre) {
        int best = centre - 8;
        for (int d = centre - 8; d <= centre + 8; ++d)
            if (db[static_cast<std::size_t>(d + 90)] > db[static_cast<std::size_t>(best + 90)]) best = d;
        return best;
    };
    EXPECT_NEAR(peakNear(30), 30, 1);
    // The response has whole degrees only, so the peak cannot fall on -14.48 itself; the tolerance
    // admits -15, -14 and -13.
    EXPECT_NEAR(peakNear(-14), -14.48, 1.5);
    // Levels are relative to the strongest direction, which is exactly 0 dB.
    EXPECT_EQ(*std::max_element(db.begin(), db.end()), 0.0);
    EXPECT_LT(db[90 + 80], -6.0);  // far from both sources the beam holds much less
}

}  // namespace
}  // namespace kestrivox::tools
