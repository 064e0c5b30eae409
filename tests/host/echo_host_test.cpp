// The reference host driving a module from another translation unit, loaded
// with dlopen: message 11 at construction, the copies of declarations, the pin
// table kept from messages 3, 7 and 9, and Process through the host's buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/module_library.h"
#include "host/reference_host.h"

namespace {

using kestrivox::host::LoggedMessage;
using kestrivox::host::MessageCodes;
using kestrivox::host::ModuleLibrary;
using kestrivox::host::ReferenceHost;

// Echo module property indices.
constexpr int32_t PropGain = 0, PropMode = 1, PropLayout = 2, PropFrame = 3, PropChannels = 4, PropNotify = 5;

// Opens the echo module as a library, lets a ReferenceHost create and drive its effect, and checks
// the message log, the pin table, the declarations and the output buffers. SetUp opens the
// library, and each test then calls Load to create the host with the frame size and rate it needs.
// Construction already logs two messages, so tests that examine a later exchange clear the log
// first or count those two in. Output checks rely on the echo rule that channel c carries the
// input times gain times (c + 1).
class EchoHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        module = ModuleLibrary::Open(ECHO_MODULE_PATH, error);
        ASSERT_NE(module, nullptr) << error;
    }
    void Load(int32_t frames = 1024, int32_t rate = 48000) {
        host = std::make_unique<ReferenceHost>();
        // Both settings must be in place before Load, because the effect asks for them while it is
        // being constructed.
        host->SetInitialFrameSize(frames);
        host->SetInitialSampleRate(rate);
        std::string error;
        ASSERT_TRUE(host->Load(*module, error)) << error;
    }
    // The host goes first, while the library is still held, since the effect's code lives in that
    // library. After a failed SetUp the pointer is null and reset does nothing.
    void TearDown() override { host.reset(); }

    std::unique_ptr<ModuleLibrary> module;
    std::unique_ptr<ReferenceHost> host;
};

TEST_F(EchoHostTest, ConstructionAsksForFrameSizeThenSampleRate) {
    Load(300, 44100);
    // The two messages share a code, so the order is established by the setting in argument a:
    // frame size first, then sample rate.
    ASSERT_EQ(MessageCodes(host->log()), (std::vector<int32_t>{MsgGetSetting, MsgGetSetting}));
    EXPECT_EQ(host->log()[0].a, SettingFrameSize);
    EXPECT_EQ(host->log()[0].b, 1);
    EXPECT_EQ(host->log()[1].a, SettingSampleRate);
    EXPECT_EQ(host->log()[1].b, 1);
    EXPECT_EQ(host->GetPropertyInt(PropFrame), 300) << "the effect got the host's frame size";
    EXPECT_TRUE(host->problems().empty());
}

TEST_F(EchoHostTest, InitialPinsComeFromGetPinInfo) {
    Load(256);
    // Two frame pins come first and the value pin follows, so micCount is 2 and directionPin is
    // also 2, the first being a count and the second an index.
    ASSERT_EQ(host->outputPins().size(), 3u);
    EXPECT_EQ(host->outputPins()[0].pinType, PinTypeFrame);
    EXPECT_EQ(host->outputPins()[0].valueCount, 256);
    EXPECT_EQ(host->outputPins()[2].pinType, PinTypeValue);
    EXPECT_EQ(host->micCount(), 2);
    EXPECT_EQ(host->directionPin(), 2);
    EXPECT_FALSE(host->serialLayout());
    EXPECT_EQ(host->PinName(0, PinInput), "In");
    EXPECT_EQ(host->PinName(2, PinOutput), "Frames");
    // Only pins 0 to 2 exist, and asking beyond them gives no name rather than an empty one.
    EXPECT_EQ(host->PinName(5, PinOutput), std::nullopt);
}

TEST_F(EchoHostTest, DeclarationsAreCopiedDuringTheCall) {
    // The module overwrites every record, block and item right after each
    // message, so only a copy taken during the call is intact.
    Load();
    // Drops the two construction messages, so entries 0 to 4 of the log are the five declarations.
    host->ClearLog();
    host->DeclareProperties();
    ASSERT_EQ(MessageCodes(host->log()), std::vector<int32_t>(5, MsgDeclareProperty));
    const auto& log = host->log();
    std::vector<int32_t> indices;
    for (const LoggedMessage& m : log) {
        ASSERT_TRUE(m.property.has_value());
        indices.push_back(m.property->index);
        EXPECT_TRUE(m.property->problems.empty()) << m.property->caption;
        EXPECT_EQ(m.property->recordBytes.size(), sizeof(PropertyRecord));
        // The settable flag travels as the message's first argument, and the copy must keep it;
        // Frame below is the declaration that sends 0.
        EXPECT_EQ(m.property->settableArgument, m.a);
    }
    // PropNotify is absent: the module accepts it as a property, as a later test shows, but does
    // not declare it.
    EXPECT_EQ(indices, (std::vector<int32_t>{PropGain, PropMode, PropLayout, PropFrame, PropChannels}));

    const auto& gain = *log[0].property;
    EXPECT_EQ(gain.caption, "Gain");
    EXPECT_EQ(gain.valueType, PropertyTypeDouble);
    EXPECT_EQ(gain.valueSize, 8);
    EXPECT_EQ(gain.settable, 1);
    ASSERT_TRUE(gain.hasBlock);
    EXPECT_EQ(gain.blockKind, BlockKindRange);
    // The size stated in the block and the number of bytes the host copied are separate values,
    // and both must match the structure.
    EXPECT_EQ(gain.blockSize, static_cast<int32_t>(sizeof(RangeBlock)));
    EXPECT_EQ(gain.blockBytes.size(), sizeof(RangeBlock));
    EXPECT_EQ(gain.rangeOne, 1);
    EXPECT_EQ(gain.rangeUpper, 10.0);
    EXPECT_EQ(gain.rangeLower, -10.0);

    const auto& mode = *log[1].property;
    EXPECT_EQ(mode.blockKind, BlockKindList);
    EXPECT_EQ(mode.listCount, 2);
    ASSERT_EQ(mode.items.size(), 2u);
    EXPECT_EQ(mode.items[0].caption, "Off");
    EXPECT_EQ(mode.items[0].value, 0);
    EXPECT_EQ(mode.items[1].caption, "On");
    EXPECT_EQ(mode.items[1].value, 1);
    EXPECT_EQ(mode.items[1].raw.size(), sizeof(ListItem));

    const auto& layout = *log[2].property;
    EXPECT_EQ(layout.blockKind, BlockKindLabelPair);
    EXPECT_EQ(layout.labelOne, "Serial");
    EXPECT_EQ(layout.labelZero, "Parallel");
    EXPECT_EQ(layout.valueType, PropertyTypeFlag);

    const auto& frame = *log[3].property;
    EXPECT_EQ(frame.caption, "Frame");
    EXPECT_EQ(frame.settable, 0);
    EXPECT_EQ(log[3].a, 0);
    EXPECT_FALSE(frame.hasBlock);

    // The raw bytes are the record as sent: caption at 0, index at 292.
    int32_t rawIndex = 0;
    // Copying the four bytes out avoids reading an int32_t through a pointer into a byte buffer,
    // which may be misaligned.
    std::memcpy(&rawIndex, frame.recordBytes.data() + offsetof(PropertyRecord, index), 4);
    EXPECT_EQ(rawIndex, PropFrame);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame.recordBytes.data())), "Frame");

    ASSERT_EQ(host->declarations().size(), 5u);
    EXPECT_EQ(host->declarations().at(PropChannels).caption, "Channels");
}

TEST_F(EchoHostTest, TheLatestDeclarationPerIndexIsKept) {
    Load();
    host->DeclareProperties();
    host->DeclareProperties();
    EXPECT_EQ(host->declarations().size(), 5u);
    // The log keeps repeats while the table does not: 2 from construction plus 2 * 5 declarations
    // gives 12 entries, against 5 kept declarations.
    EXPECT_EQ(host->log().size(), 2u + 10u);
}

TEST_F(EchoHostTest, MessagesThreeAndSevenReplaceThePinTable) {
    Load(128);
    host->ClearLog();
    // Four channels need five output pins, four for frames and one for the value, so the effect
    // announces a new count and then describes each pin.
    host->SetPropertyInt(PropChannels, 4);
    // 3 (0, 0), 3 (5, 0), 7 for pins 0..4, then 29 (4, 0).
    ASSERT_EQ(MessageCodes(host->log()), (std::vector<int32_t>{3, 3, 7, 7, 7, 7, 7, 29}));
    EXPECT_EQ(host->log()[0].a, 0);
    EXPECT_EQ(host->log()[1].a, 5);
    for (int pin = 0; pin < 5; ++pin) {
        // Entries 0 and 1 are the two count messages, so pin 0 is at entry 2 and pin 4 at entry 6.
        const LoggedMessage& m = host->log()[2 + pin];
        EXPECT_EQ(m.a, pin);
        ASSERT_TRUE(m.pin.has_value());
        EXPECT_EQ(m.pin->pinType, pin < 4 ? PinTypeFrame : PinTypeValue);
    }
    ASSERT_EQ(host->outputPins().size(), 5u);
    EXPECT_EQ(host->micCount(), 4);
    EXPECT_EQ(host->directionPin(), 4);
    EXPECT_TRUE(host->problems().empty());
}

TEST_F(EchoHostTest, ProcessFillsEveryPinFromTheCallersInput) {
    Load(64);
    host->SetPropertyInt(PropChannels, 3);
    host->SetPropertyDouble(PropGain, 0.5);
    std::vector<double> input(64);
    // Quarter steps of both signs are exact in binary, as are the products with 0.5, 1 and 1.5, so
    // the outputs can be compared for equality. For n = 0, channel 2 gives 1.5 * -20.25 = -30.375.
    for (int n = 0; n < 64; ++n) input[n] = n - 20.25;
    EXPECT_EQ(host->Process(input.data(), 64), 1);
    for (int c = 0; c < 3; ++c) {
        auto out = host->MicOutput(c);
        ASSERT_EQ(out.size(), 64u);
        for (int n = 0; n < 64; ++n) ASSERT_EQ(out[n], 0.5 * (c + 1) * input[n]) << "channel " << c << " n " << n;
    }
    EXPECT_EQ(host->DirectionValue(), 1.0);
    host->Process(input.data(), 64);
    // The value pin carries a running count of Process calls, so the second call gives 2.
    EXPECT_EQ(host->DirectionValue(), 2.0);
}

TEST_F(EchoHostTest, NulledPinsReachTheEffectAsNullData) {
    Load(32);
    std::vector<double> input(32, 1.0);
    // This first run leaves 2.0 in channel 1, which is what the nulled pin must still hold later;
    // had the second run written it, it would be 6.0.
    host->Process(input.data(), 32);
    host->SetOutputPinNull(1, true);
    host->SetOutputPinNull(2, true);  // the value pin
    std::vector<double> three(32, 3.0);
    host->Process(three.data(), 32);
    EXPECT_EQ(host->MicOutput(0)[0], 3.0);
    EXPECT_EQ(host->MicOutput(1)[0], 2.0) << "a nulled pin keeps what it held";
    // A value pin that was nulled reads as NaN, so it cannot be mistaken for the count from the
    // earlier call.
    EXPECT_TRUE(std::isnan(host->DirectionValue()));
}

TEST_F(EchoHostTest, SerialLayoutAndFrameSizeChangeSendNineThenSeven) {
    Load(100);
    host->SetPropertyByte(PropLayout, 1);
    ASSERT_TRUE(host->serialLayout());
    // In serial layout one pin carries both channels, so its count is 2 * 100 = 200, and micCount
    // still reports 2.
    EXPECT_EQ(host->outputPins()[0].valueCount, 200);
    EXPECT_EQ(host->micCount(), 2);
    host->ClearLog();
    host->SetFrameSize(50);
    ASSERT_EQ(MessageCodes(host->log()), (std::vector<int32_t>{MsgGetOutputPinInfo, MsgSetOutputPinInfo}));
    // Message 9 is logged with the record as the host filled it.
    ASSERT_TRUE(host->log()[0].pin.has_value());
    EXPECT_EQ(host->log()[0].pin->pinType, PinTypeSerialBlock);
    EXPECT_EQ(host->log()[0].pin->valueCount, 200);
    // The effect reads the current record and sends it back resized: 2 channels * 50 frames = 100.
    EXPECT_EQ(host->log()[1].pin->valueCount, 100);
    EXPECT_EQ(host->outputPins()[0].valueCount, 100);

    std::vector<double> input(50);
    for (int n = 0; n < 50; ++n) input[n] = n;
    host->Process(input.data(), 50);
    EXPECT_EQ(host->OutputPin(0).size(), 100u);
    EXPECT_EQ(host->MicOutput(1)[49], 2.0 * 49);
    // This is the first Process call since loading; changing the layout and frame size did not
    // advance the count.
    EXPECT_EQ(host->DirectionValue(), 1.0);
}

TEST_F(EchoHostTest, ParallelFrameSizeChangeResizesFramePins) {
    Load(100);
    std::vector<double> input(300, 1.0);
    host->Process(input.data(), 300);  // a different count changes the frame size first
    EXPECT_EQ(host->frameSize(), 300);
    EXPECT_EQ(host->GetPropertyInt(PropFrame), 300);
    EXPECT_EQ(host->MicOutput(1).size(), 300u);
    // Index 299 lies beyond the old 100 frames, so this sample shows that the effect wrote into
    // the enlarged buffer.
    EXPECT_EQ(host->MicOutput(1)[299], 2.0);
}

TEST_F(EchoHostTest, MessagesFromProcessAreLoggedInOrder) {
    Load(16);
    host->SetPropertyByte(PropNotify, 1);
    // Cleared after the property is set, so the three entries checked below come from Process
    // alone.
    host->ClearLog();
    std::vector<double> input(16, 0.0);
    for (int i = 0; i < 3; ++i) host->Process(input.data(), 16);
    ASSERT_EQ(host->log().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(host->log()[i].code, MsgPropertyChanged);
        EXPECT_EQ(host->log()[i].a, 99);
        // Argument b carries the call count, so 1, 2, 3 shows that the messages were logged in the
        // order sent.
        EXPECT_EQ(host->log()[i].b, i + 1);
    }
    host->SetLogging(false);
    host->Process(input.data(), 16);
    // With logging off the call still runs, but the log keeps its three earlier entries.
    EXPECT_EQ(host->log().size(), 3u);
}

TEST_F(EchoHostTest, SampleRateReachesTheEffectOnlyWithFlagOne) {
    Load();
    host->SetSampleRate(22050, 0);
    // With flag 0 the host's own rate also stays as it was. The next call leaves the flag out and
    // does take effect.
    EXPECT_EQ(host->sampleRate(), 48000);
    host->SetSampleRate(22050);
    EXPECT_EQ(host->sampleRate(), 22050);
    host->SetFrameSize(77, 0);
    EXPECT_EQ(host->frameSize(), 1024);
    EXPECT_EQ(host->GetPropertyInt(PropFrame), 1024);
}

TEST_F(EchoHostTest, EveryMessageOutsideACallStillFindsItsHost) {
    // An effect that calls back from somewhere the host did not call it (here
    // the test itself) is routed through the registry.
    Load();
    host->ClearLog();
    // Using the effect pointer bypasses the host's own entry points, so no host call is in
    // progress when the message arrives.
    QZEffect* effect = host->effect();
    effect->SetProperty(PropMode, &PropMode, 0);  // sends 29 (1, 0) directly
    ASSERT_EQ(host->log().size(), 1u);
    EXPECT_EQ(host->log()[0].code, MsgPropertyChanged);
    EXPECT_EQ(host->log()[0].a, PropMode);
}

}  // namespace
