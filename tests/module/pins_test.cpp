// Pins: records, names, the pin-count operations, frame-size and sample-rate changes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "reference/filter_reference.h"
#include "tests/module/effect_fixture.h"

namespace {

namespace kr = kestrivox::reference;
namespace kt = kestrivox::testing;

class LongSerialFrame : public kt::EffectTest {};

class Pins : public kt::EffectTest {
protected:
    // GetPinInfo on a record pre-filled with 0xAB: the fields written, and
    // whether the bytes the effect does not own were left alone.
    struct Answer {
        int32_t result;
        PinInfo info;
        bool othersUntouched;
        bool written;
    };
    Answer Query(int32_t pin, int32_t direction) {
        Answer a;
        std::memset(&a.info, 0xAB, sizeof(a.info));
        a.result = effect().GetPinInfo(pin, direction, &a.info);
        PinInfo pristine;
        std::memset(&pristine, 0xAB, sizeof(pristine));
        a.othersUntouched = a.info.hostWord == pristine.hostWord &&
                            std::memcmp(a.info.zero1, pristine.zero1, sizeof(a.info.zero1)) == 0 &&
                            std::memcmp(a.info.zero2, pristine.zero2, sizeof(a.info.zero2)) == 0;
        a.written = std::memcmp(&a.info, &pristine, sizeof(pristine)) != 0;
        return a;
    }
    void SetUp() override {
        kt::EffectTest::SetUp();
        if (IsSkipped()) return;
        host().ClearLog();
    }
};

TEST_F(Pins, DefaultParallelRecordsAndNames) {
    for (int32_t pin = 0; pin < 4; ++pin) {
        const Answer a = Query(pin, PinOutput);
        EXPECT_EQ(a.result, 1);
        EXPECT_EQ(kt::FieldsOf(a.info), kt::FrameRecord(1024)) << "pin " << pin;
        EXPECT_EQ(a.info.valueCount2, 1024);
        EXPECT_TRUE(a.othersUntouched) << "pin " << pin;
        EXPECT_EQ(host().PinName(pin, PinOutput), "Mic[" + std::to_string(pin) + "]");
    }
    const Answer d = Query(4, PinOutput);
    EXPECT_EQ(d.result, 1);
    EXPECT_EQ(kt::FieldsOf(d.info), kt::DirectionRecord());
    EXPECT_EQ(d.info.valueCount2, 1);
    EXPECT_TRUE(d.othersUntouched);
    EXPECT_EQ(host().PinName(4, PinOutput), "Source Direction");
    // Beyond the direction pin nothing is written, but the name still follows the layout.
    const Answer beyond = Query(5, PinOutput);
    EXPECT_EQ(beyond.result, 1);
    EXPECT_FALSE(beyond.written);
    EXPECT_EQ(host().PinName(5, PinOutput), "Mic[5]");
}

TEST_F(Pins, InputSideAndUnknownDirection) {
    for (int32_t pin : {0, 1, 7}) {
        const Answer a = Query(pin, PinInput);
        EXPECT_EQ(a.result, 0);
        EXPECT_EQ(kt::FieldsOf(a.info), kt::FrameRecord(1024)) << "input pin " << pin;
        EXPECT_TRUE(a.othersUntouched);
    }
    EXPECT_EQ(host().PinName(0, PinInput), "Input");
    EXPECT_EQ(host().PinName(1, PinInput), std::nullopt);
    for (int32_t direction : {2, -1, 100}) {
        const Answer a = Query(0, direction);
        EXPECT_EQ(a.result, -1);
        EXPECT_FALSE(a.written);
        char name[32];
        std::memset(name, 'x', sizeof(name));
        EXPECT_TRUE(effect().GetPinName(0, direction, name));
        EXPECT_EQ(name[0], 'x') << "direction " << direction << " wrote a name";
    }
    EXPECT_TRUE(kt::LogIs(host().log(), {}));
}

TEST_F(Pins, NullBuffersAreIgnored) {
    EXPECT_TRUE(effect().GetPinName(0, PinOutput, nullptr));
    EXPECT_EQ(effect().GetPinInfo(0, PinInput, nullptr), 0);
    EXPECT_EQ(effect().GetPinInfo(0, PinOutput, nullptr), 1);
    EXPECT_EQ(effect().GetPinInfo(0, 3, nullptr), -1);
}

TEST_F(Pins, SerialRecordsAndNamesAt512Frames) {
    host().SetFrameSize(512);
    host().SetPropertyByte(kt::PropLayout, 1);
    const Answer all = Query(0, PinOutput);
    EXPECT_EQ(kt::FieldsOf(all.info), kt::SerialRecord(4, 512));
    EXPECT_EQ(all.info.valueCount2, 2048);
    const Answer d = Query(1, PinOutput);
    EXPECT_EQ(kt::FieldsOf(d.info), kt::DirectionRecord());
    EXPECT_FALSE(Query(2, PinOutput).written);
    EXPECT_EQ(host().PinName(0, PinOutput), "All Mic");
    EXPECT_EQ(host().PinName(1, PinOutput), "Source Direction");
    EXPECT_EQ(host().PinName(2, PinOutput), "All Mic");
    // The records RelayoutPins sent are the same.
    const auto& pins = host().outputPins();
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_TRUE(kt::IsBuiltRecord(pins[0], kt::SerialRecord(4, 512)));
    EXPECT_TRUE(kt::IsBuiltRecord(pins[1], kt::DirectionRecord()));
}

TEST_F(Pins, LongestNameFitsSeventeenBytes) {
    char name[32];
    std::memset(name, 'x', sizeof(name));
    EXPECT_TRUE(effect().GetPinName(-2147483647 - 1, PinOutput, name));
    EXPECT_STREQ(name, "Mic[-2147483648]");
    EXPECT_EQ(name[17], 'x');
}

TEST_F(Pins, ChangePinCountsOnlyKeep) {
    host().answers().keepInputPins = 41;
    host().answers().keepOutputPins = 42;
    host().answers().setInputPins = -1;
    host().answers().setOutputPins = -1;
    EXPECT_EQ(effect().ChangeInputPins(3, 9), 41);
    EXPECT_TRUE(kt::LogIs(host().log(), {{MsgKeepInputPins, 0, 0}}));
    host().ClearLog();
    EXPECT_EQ(effect().ChangeOutputPins(8, 1), 42);
    EXPECT_TRUE(kt::LogIs(host().log(), {{MsgKeepOutputPins, 0, 0}}));
}

TEST_F(Pins, FrameSizeChanges) {
    // Same size or a flag other than 1: nothing.
    effect().FrameSizeChanged(1024, 1);
    effect().FrameSizeChanged(256, 0);
    effect().FrameSizeChanged(256, 2);
    EXPECT_TRUE(kt::LogIs(host().log(), {}));
    EXPECT_EQ(kt::FieldsOf(Query(0, PinInput).info), kt::FrameRecord(1024));
    // Parallel: stored, no message.
    effect().FrameSizeChanged(256, 1);
    EXPECT_TRUE(kt::LogIs(host().log(), {}));
    EXPECT_EQ(kt::FieldsOf(Query(0, PinInput).info), kt::FrameRecord(256));
    EXPECT_EQ(kt::FieldsOf(Query(3, PinOutput).info), kt::FrameRecord(256));
}

TEST_F(Pins, SerialFrameSizeChangeRereadsAndRewritesPinZero) {
    host().SetPropertyByte(kt::PropLayout, 1);
    host().ClearLog();
    host().SetFrameSize(300);
    ASSERT_TRUE(
        kt::LogIs(host().log(), {kt::WithRecord(MsgGetOutputPinInfo, 0), kt::WithRecord(MsgSetOutputPinInfo, 0)}));
    // The host filled in its record of pin 0 (with the old counts); the effect changed only the counts.
    EXPECT_EQ(kt::FieldsOf(*host().log()[0].pin), kt::SerialRecord(4, 1024));
    EXPECT_TRUE(kt::IsBuiltRecord(*host().log()[1].pin, kt::SerialRecord(4, 300)));
    EXPECT_EQ(host().log()[0].b, host().log()[1].b) << "the same record goes back";
    host().ClearLog();
    host().SetFrameSize(300, 0);
    host().SetFrameSize(300, 1);
    EXPECT_TRUE(kt::LogIs(host().log(), {}));
}

// The Serial pin carries micCount x frameSize values. A frame whose count the
// record's 32 bits cannot hold is reported as 0 values, never as a wrapped
// (negative or short) count a host would size the pin from.
TEST_F(Pins, SerialCountNeverWraps) {
    host().SetPropertyInt(kt::PropMicCount, 500);
    host().SetPropertyByte(kt::PropLayout, 1);
    const struct {
        int32_t frames;
        int32_t count;
    } cases[] = {{4294967, 2147483500}, {4294968, 0}, {INT32_MAX, 0}, {-4294968, 0}, {1024, 512000}};
    for (const auto& c : cases) {
        SCOPED_TRACE("frames " + std::to_string(c.frames));
        host().ClearLog();
        // Straight to the effect: the host would allocate the pins for a usable frame.
        effect().FrameSizeChanged(c.frames, 1);
        ASSERT_TRUE(
            kt::LogIs(host().log(), {kt::WithRecord(MsgGetOutputPinInfo, 0), kt::WithRecord(MsgSetOutputPinInfo, 0)}));
        EXPECT_TRUE(kt::IsBuiltRecord(*host().log()[1].pin, kt::PinFields{PinTypeSerialBlock, 1, c.count}));
        EXPECT_EQ(kt::FieldsOf(Query(0, PinOutput).info), (kt::PinFields{PinTypeSerialBlock, 1, c.count}));
        // A count change re-declares the pin with the same rule (straight to
        // the effect again, so that the host sizes no pin).
        host().ClearLog();
        for (int32_t count : {499, 500}) effect().SetProperty(kt::PropMicCount, &count, 0);
        ASSERT_GE(host().log().size(), 3u);
        EXPECT_EQ(host().log().back().code, MsgPropertyChanged);
        EXPECT_EQ(host().log()[host().log().size() - 3].pin->valueCount, c.count);
    }
}

// A frame that unusable is still processed, so the stream runs on, but
// nothing is written to the Serial pin; the direction pin is written.
TEST_F(LongSerialFrame, UnusableFrameWritesNothingToTheSerialPin) {
    constexpr int32_t Frames = 4294968;  // 500 x 4294968 > INT32_MAX
    host().SetPropertyInt(kt::PropMicCount, 500);
    host().SetPropertyByte(kt::PropLayout, 1);
    host().Reset();
    effect().FrameSizeChanged(Frames, 1);
    std::vector<double> input(Frames, 0.0);
    input[Frames - 1000] = 1.0;
    std::vector<double> serial(64, -7.0);
    double direction = -7.0;
    PinData in{input.data()}, out0{serial.data()}, out1{&direction};
    PinData* inputs[] = {&in};
    PinData* outputs[] = {&out0, &out1};
    EXPECT_EQ(effect().Process(inputs, outputs, 0), 1);
    for (double v : serial) ASSERT_EQ(v, -7.0) << "the Serial pin was written";
    EXPECT_EQ(direction, 0.0);
    // Back to a usable frame: the impulse comes out where the stream puts it.
    host().SetFrameSize(1024);
    const std::vector<double> next(1024, 0.0);
    host().Process(next.data(), 1024);
    for (int32_t m : {0, 250, 499}) {
        const auto mic = host().MicOutput(m);
        ASSERT_EQ(mic.size(), 1024u);
        EXPECT_NEAR(mic[536], 1.0, 1e-12) << "microphone " << m;
    }
}

TEST_F(Pins, SampleRateChanges) {
    effect().SampleRateChanged(48000, 1);
    effect().SampleRateChanged(44100, 0);
    EXPECT_TRUE(kt::LogIs(host().log(), {}));
    EXPECT_EQ(host().GetPropertyDouble(kt::PropAliasDistance), 687.4 / 48000);
    host().SetSampleRate(44100);
    EXPECT_TRUE(kt::LogIs(host().log(), {{MsgPropertyChanged, kt::PropAliasDistance, 0}}));
    EXPECT_EQ(host().GetPropertyDouble(kt::PropAliasDistance), 687.4 / 44100);
}

// Rate 0: alias distance 0, and every filter the single tap at 512 whatever the geometry.
TEST_F(Pins, SampleRateZeroGivesPureLatency) {
    host().SetPropertyDouble(kt::PropSpacing, 0.5);
    host().SetPropertyDouble(kt::PropDirection, 60.0);
    host().ClearLog();
    host().SetSampleRate(0);
    EXPECT_TRUE(kt::LogIs(host().log(), {{MsgPropertyChanged, kt::PropAliasDistance, 0}}));
    EXPECT_EQ(host().GetPropertyDouble(kt::PropAliasDistance), 0.0);
    const std::vector<double> input = kr::NoiseSignal(4000, 11);
    host().Reset();
    const auto out = RunStream(input, {1000}, 4);
    for (int m = 0; m < 4; ++m) EXPECT_TRUE(kt::IsDelayedCopy(out[m], input, 1536, 1e-12)) << "mic " << m;
    // And a new rate redesigns the filters again: integer delays at 90 degrees.
    host().SetSampleRate(48000);
    host().SetPropertyDouble(kt::PropSpacing, 343.7 / 48000);
    host().SetPropertyDouble(kt::PropDirection, 90.0);
    host().Reset();
    const auto delayed = RunStream(input, {1000}, 4);
    for (int m = 0; m < 4; ++m) EXPECT_TRUE(kt::IsDelayedCopy(delayed[m], input, 1536 + m, 1e-9)) << "mic " << m;
}

}  // namespace
