// The property panel: the six declarations byte by byte, and every write's
// clamps and exact messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/module/effect_fixture.h"

namespace {

namespace kt = kestrivox::testing;
using kestrivox::host::PropertyDeclaration;

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The value is copied in the machine's own byte order, as a record copied from memory holds it.
// memcpy also allows any offset, but the caller must make sure that all the bytes fit in the
// vector.
void Put32(std::vector<uint8_t>& bytes, std::size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
void Put64(std::vector<uint8_t>& bytes, std::size_t at, double v) { std::memcpy(bytes.data() + at, &v, 8); }

// The declaration record as it must arrive, except the block address.
std::vector<uint8_t> RecordBytes(const std::string& caption, uint8_t settable, int32_t type, int32_t size,
                                 int32_t index) {
    // Starting from zeros makes the padding and the unused caption bytes part of the check: bytes
    // 281 to 283, for instance, must arrive as 0. The zeros also end the caption, which must be
    // shorter than 280 bytes because the next field starts there.
    std::vector<uint8_t> bytes(sizeof(PropertyRecord), 0);
    std::memcpy(bytes.data(), caption.data(), caption.size());
    bytes[280] = settable;
    Put32(bytes, 284, type);
    Put32(bytes, 288, size);
    Put32(bytes, 292, index);
    return bytes;
}

// The expected content of one declaration. settable is checked twice, in the record and as the
// first argument of the message, and size is the width of the value in bytes.
struct DeclarationCase {
    int32_t index;
    std::string caption;
    uint8_t settable;
    int32_t type;
    int32_t size;
    int32_t blockKind;  // 0: none
};

class Properties : public kt::EffectTest {
protected:
    void SetUp() override {
        kt::EffectTest::SetUp();
        // The base SetUp may have skipped the test, in which case the host is not to be used.
        if (IsSkipped()) return;
        // Messages sent while the effect was set up are dropped, so a test sees only what its own
        // writes cause.
        host().ClearLog();
    }
    const kestrivox::host::MessageLog& Log() { return host().log(); }
};

TEST_F(Properties, SixDeclarationsInOrderByteByByte) {
    host().DeclareProperties();
    // Declarations come in this order, not by index, so i is the position in the log and w.index
    // names the property. Captions are compared byte for byte, including spelling and spacing.
    const DeclarationCase want[] = {
        {1, "Source Direction [deg]", 1, PropertyTypeDouble, 8, BlockKindRange},
        {5, "Circolar Source Moving", 1, PropertyTypeInt32, 4, BlockKindList},
        {4, "Spatial-Alias Critical Distance[m]", 0, PropertyTypeDouble, 8, 0},
        {3, "Mic Distance [m]", 1, PropertyTypeDouble, 8, 0},
        {0, "Num Mic", 1, PropertyTypeInt32, 4, 0},
        {2, "Output structure", 1, PropertyTypeFlag, 1, BlockKindLabelPair},
    };
    // The code below reads Log()[0] to Log()[5] directly, so a wrong count has to end the test
    // here.
    ASSERT_EQ(Log().size(), 6u) << kt::Describe(Log());
    for (const std::string& problem : host().problems()) ADD_FAILURE() << "host: " << problem;
    for (std::size_t i = 0; i < 6; ++i) {
        const DeclarationCase& w = want[i];
        const kestrivox::host::LoggedMessage& m = Log()[i];
        ASSERT_EQ(m.code, MsgDeclareProperty) << "declaration " << i;
        EXPECT_EQ(m.a, w.settable) << "declaration " << i;
        ASSERT_TRUE(m.property.has_value());
        const PropertyDeclaration& d = *m.property;
        // A copy is taken because the address bytes are zeroed before the comparison.
        std::vector<uint8_t> got = d.recordBytes;
        ASSERT_EQ(got.size(), sizeof(PropertyRecord));
        // The block address: null exactly when there is no block; then compare the rest.
        bool addressZero = true;
        // The block address runs from byte 296 to the end of the record. Its value differs between
        // runs, so only null or not null can be checked.
        for (std::size_t b = 296; b < sizeof(PropertyRecord); ++b) addressZero = addressZero && got[b] == 0;
        EXPECT_EQ(addressZero, w.blockKind == 0) << "index " << w.index;
        std::fill(got.begin() + 296, got.end(), uint8_t{0});
        EXPECT_EQ(got, RecordBytes(w.caption, w.settable, w.type, w.size, w.index)) << "record of index " << w.index;
        EXPECT_EQ(d.hasBlock, w.blockKind != 0) << "index " << w.index;
        if (w.blockKind != 0) {
            EXPECT_EQ(d.blockKind, w.blockKind) << "index " << w.index;
        }
    }

    // Direction range: kind 1, size 32, 1, zeros, upper 90, lower -90.
    std::vector<uint8_t> range(32, 0);
    // Bytes 9 to 15, between the flag and the first double, are compared too and must be 0.
    Put32(range, 0, 1);
    Put32(range, 4, 32);
    range[8] = 1;
    Put64(range, 16, 90.0);
    Put64(range, 24, -90.0);
    EXPECT_EQ(Log()[0].property->blockBytes, range);

    // Speed list: kind 2, its size, four items Fast 3, Medium 2, Slow 1, None 0.
    const PropertyDeclaration& speed = *Log()[1].property;
    std::vector<uint8_t> list = speed.blockBytes;
    ASSERT_EQ(list.size(), sizeof(ListBlock));
    std::vector<uint8_t> listHead(12, 0);
    Put32(listHead, 0, 2);
    Put32(listHead, 4, static_cast<int32_t>(sizeof(ListBlock)));
    Put32(listHead, 8, 4);
    // Only the 12 bytes of the header are compared as a whole. The items after it contain
    // addresses, so they are checked one by one.
    EXPECT_EQ(std::vector<uint8_t>(list.begin(), list.begin() + 12), listHead);
    ASSERT_EQ(speed.items.size(), 4u);
    const char* captions[] = {"Fast", "Medium", "Slow", "None"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(speed.items[i].caption, captions[i]);
        EXPECT_FALSE(speed.items[i].valuePointerNull);
        // The values run downwards, 3 for Fast to 0 for None, so the position in the list is not
        // the value.
        EXPECT_EQ(speed.items[i].value, 3 - i) << captions[i];
        // Caption bytes up to and including the terminator.
        const std::vector<uint8_t>& raw = speed.items[i].raw;
        ASSERT_EQ(raw.size(), sizeof(ListItem));
        // What follows the terminator in the caption field is not compared.
        EXPECT_EQ(std::memcmp(raw.data(), captions[i], std::strlen(captions[i]) + 1), 0);
    }

    // Layout captions: all 572 bytes.
    std::vector<uint8_t> labels(572, 0);
    Put32(labels, 0, 4);
    Put32(labels, 4, 572);
    // The captions are copied without a terminator, which the zero fill supplies. The label for
    // layout value 1 comes first, the one for 0 second.
    std::memcpy(labels.data() + 8, "Serial", 6);
    std::memcpy(labels.data() + 288, "Parallel", 8);
    EXPECT_EQ(Log()[5].property->blockBytes, labels);
}

// The list items point into the effect: the values stay valid after the declaration.
TEST_F(Properties, SpeedItemValuesLiveInTheEffect) {
    host().DeclareProperties();
    // Item 2 is Slow, whose value is 1. The saved bytes contain the pointer itself, not the
    // number.
    const std::vector<uint8_t>& raw = Log()[1].property->items[2].raw;
    const int32_t* value = nullptr;
    // The bytes sit in a plain byte vector, so the pointer is copied out instead of being read
    // through a cast.
    std::memcpy(&value, raw.data() + offsetof(ListItem, value), sizeof(value));
    ASSERT_NE(value, nullptr);
    // The pointer is followed after the declaration call has returned, so it must not refer to a
    // local of that call.
    EXPECT_EQ(*value, 1);
}

TEST_F(Properties, EqualWritesSendNothing) {
    // These five values are the defaults: 4 microphones, 0 degrees, parallel, 0.01 m and speed 0.
    // Writing them again must not even send the property change message.
    host().SetPropertyInt(kt::PropMicCount, 4);
    host().SetPropertyDouble(kt::PropDirection, 0.0);
    host().SetPropertyByte(kt::PropLayout, 0);
    host().SetPropertyDouble(kt::PropSpacing, 0.01);
    host().SetPropertyInt(kt::PropMotionSpeed, 0);
    EXPECT_TRUE(kt::LogIs(Log(), {}));
}

TEST_F(Properties, ReadOnlyAndUnknownIndicesAreIgnored) {
    // Index 4 exists but is read-only; the other three belong to no property.
    for (int32_t index : {4, 6, -1, 1000}) {
        host().SetPropertyDouble(index, 123.0);
    }
    EXPECT_TRUE(kt::LogIs(Log(), {}));
    // 687.4 is 2 x 343.7, so at 48000 Hz the expected distance is about 0.0143 m. It must be
    // unchanged by the 123 written above.
    EXPECT_EQ(host().GetPropertyDouble(kt::PropAliasDistance), 687.4 / 48000.0);
    double untouched = 5.5;
    // An unknown index still returns 0, so the caller can tell only from the untouched buffer that
    // nothing was read.
    EXPECT_EQ(effect().GetProperty(6, &untouched), 0);
    EXPECT_EQ(untouched, 5.5);
}

TEST_F(Properties, GetPropertyReturnsZeroAndAcceptsNull) {
    // The loop goes one index beyond each end of the valid range 0 to 5. A double is wide enough
    // for every property.
    for (int32_t index = -1; index <= 6; ++index) {
        double value = 0.0;
        EXPECT_EQ(effect().GetProperty(index, &value), 0) << index;
        EXPECT_EQ(effect().GetProperty(index, nullptr), 0) << index;
    }
    // A null value pointer must be ignored for each property, and the empty log shows that no
    // change was announced.
    for (int32_t index = 0; index <= 5; ++index) effect().SetProperty(index, nullptr, 0);
    EXPECT_TRUE(kt::LogIs(Log(), {}));
}

TEST_F(Properties, ParallelToSerial) {
    host().SetPropertyByte(kt::PropLayout, 1);
    // The property change comes first here, while a count change sends it last. The pin count goes
    // to 0 before the new count is set, and each new pin is then described. ASSERT guards the pin
    // records read below.
    ASSERT_TRUE(kt::LogIs(Log(), {{MsgPropertyChanged, kt::PropLayout, 0},
                                  {MsgSetOutputPins, 0, 0},
                                  {MsgSetOutputPins, 2, 0},
                                  kt::WithRecord(MsgSetOutputPinInfo, 0),
                                  kt::WithRecord(MsgSetOutputPinInfo, 1)}));
    // One pin now carries 4 x 1024 values, and the direction moves from pin 4 to pin 1.
    EXPECT_TRUE(kt::IsBuiltRecord(*Log()[3].pin, kt::SerialRecord(4, 1024)));
    EXPECT_TRUE(kt::IsBuiltRecord(*Log()[4].pin, kt::DirectionRecord()));
    EXPECT_EQ(host().GetPropertyByte(kt::PropLayout), 1);
    // And back.
    host().ClearLog();
    host().SetPropertyByte(kt::PropLayout, 0);
    // Going back needs five pins again, four microphones and the direction.
    std::vector<kt::Expected> want = {
        {MsgPropertyChanged, kt::PropLayout, 0}, {MsgSetOutputPins, 0, 0}, {MsgSetOutputPins, 5, 0}};
    for (int p = 0; p <= 4; ++p) want.push_back(kt::WithRecord(MsgSetOutputPinInfo, p));
    EXPECT_TRUE(kt::LogIs(Log(), want));
}

// Parallel layout: 3 (0, 0), 3 (N + 1, 0), 7 for every pin, then 29 (0, 0).
std::vector<kt::Expected> CountChangeMessages(int32_t mics) {
    std::vector<kt::Expected> want = {{MsgSetOutputPins, 0, 0}, {MsgSetOutputPins, mics + 1, 0}};
    // The bound is inclusive because pin number mics is the direction pin. For 6 microphones this
    // adds 7 records, at positions 2 to 8, and the whole list has 10 messages.
    for (int32_t p = 0; p <= mics; ++p) want.push_back(kt::WithRecord(MsgSetOutputPinInfo, p));
    want.push_back({MsgPropertyChanged, kt::PropMicCount, 0});
    return want;
}

TEST_F(Properties, FourToSixMicrophones) {
    host().SetPropertyInt(kt::PropMicCount, 6);
    ASSERT_TRUE(kt::LogIs(Log(), CountChangeMessages(6)));
    // The two pin count messages come first, so pin p is described at position 2 + p.
    for (int p = 0; p < 6; ++p) EXPECT_TRUE(kt::IsBuiltRecord(*Log()[2 + p].pin, kt::FrameRecord(1024))) << p;
    EXPECT_TRUE(kt::IsBuiltRecord(*Log()[8].pin, kt::DirectionRecord()));
    EXPECT_EQ(host().GetPropertyInt(kt::PropMicCount), 6);
    EXPECT_EQ(host().micCount(), 6);
}

TEST_F(Properties, MicrophoneCountClamps) {
    const struct {
        int32_t write, stored;
    } cases[] = {{0, 1}, {-5, 1}, {1000, 500}, {std::numeric_limits<int32_t>::min(), 1}, {499, 499}};
    // The cases run in order on one effect. -5 therefore arrives when the count is already 1, and
    // the full set of messages is still expected: a write is compared with the stored value before
    // it is clamped.
    for (const auto& c : cases) {
        host().ClearLog();
        host().SetPropertyInt(kt::PropMicCount, c.write);
        EXPECT_EQ(host().GetPropertyInt(kt::PropMicCount), c.stored) << "wrote " << c.write;
        EXPECT_TRUE(kt::LogIs(Log(), CountChangeMessages(c.stored))) << "wrote " << c.write;
    }
}

// A write whose clamped value is the current count (600 at 500, 0 at 1) is
// announced as any count write is, but keeps the buffers: an impulse stream
// crossing it comes out as the unbroken delayed copy on every microphone.
TEST_F(Properties, CountWriteClampedToTheCurrentCountKeepsTheStream) {
    const struct {
        int32_t count, write;
    } cases[] = {{500, 600}, {500, std::numeric_limits<int32_t>::max()}, {1, 0}, {1, -5}};
    std::vector<double> input(6 * 1024, 0.0);
    // Impulses 613 samples apart fall at different places within the frames and blocks, so a lost
    // or shifted piece of the stream shows up.
    for (std::size_t n = 37; n < input.size(); n += 613) input[n] = 1.0;
    for (const auto& c : cases) {
        SCOPED_TRACE("write " + std::to_string(c.write) + " at " + std::to_string(c.count));
        host().SetPropertyInt(kt::PropMicCount, c.count);
        host().SetFrameSize(300);
        host().Reset();
        // Direction 0: every microphone is the input 1536 samples late.
        const std::vector<double> head(input.begin(), input.begin() + 2100);
        const std::vector<double> tail(input.begin() + 2100, input.end());
        auto out = RunStream(head, {300}, c.count);
        // This drops the messages of the setup above, so the comparison sees only the clamped
        // write.
        host().ClearLog();
        host().SetPropertyInt(kt::PropMicCount, c.write);
        EXPECT_TRUE(kt::LogIs(Log(), CountChangeMessages(c.count)));
        EXPECT_EQ(host().GetPropertyInt(kt::PropMicCount), c.count);
        // There must be no Reset before this call, because it continues the stream that head
        // began.
        const auto rest = RunStream(tail, {300}, c.count);
        for (int32_t m = 0; m < c.count; ++m) {
            auto& stream = out[static_cast<std::size_t>(m)];
            stream.insert(stream.end(), rest[static_cast<std::size_t>(m)].begin(),
                          rest[static_cast<std::size_t>(m)].end());
            ASSERT_TRUE(kt::IsDelayedCopy(stream, input, 1536, 1e-12)) << "microphone " << m;
        }
    }
}

// In the serial layout the pin count stays at 2 whatever the number of microphones. Only the size
// of the first pin changes, here to 3 x 1024 values, yet the pins are still declared anew from 0.
TEST_F(Properties, SerialCountChangeDeclaresTwoPins) {
    host().SetPropertyByte(kt::PropLayout, 1);
    host().ClearLog();
    host().SetPropertyInt(kt::PropMicCount, 3);
    EXPECT_TRUE(kt::LogIs(Log(), {{MsgSetOutputPins, 0, 0},
                                  {MsgSetOutputPins, 2, 0},
                                  kt::WithRecord(MsgSetOutputPinInfo, 0),
                                  kt::WithRecord(MsgSetOutputPinInfo, 1),
                                  {MsgPropertyChanged, kt::PropMicCount, 0}}));
    EXPECT_TRUE(kt::IsBuiltRecord(*Log()[2].pin, kt::SerialRecord(3, 1024)));
}

TEST_F(Properties, SpacingClampsAndNotifies) {
    const struct {
        double write, stored;
    } cases[] = {{-1.0, 0.0}, {150.0, 100.0}, {100.0, 100.0}, {0.25, 0.25}, {Inf, 100.0}, {-Inf, 0.0}};
    // This has to match the default spacing, as it decides which of the writes count as equal.
    double previous = 0.01;
    for (const auto& c : cases) {
        host().ClearLog();
        host().SetPropertyDouble(kt::PropSpacing, c.write);
        EXPECT_EQ(host().GetPropertyDouble(kt::PropSpacing), c.stored) << "wrote " << c.write;
        // 100 after 150 was clamped to 100 is an equal write.
        if (c.write == previous) {
            EXPECT_TRUE(kt::LogIs(Log(), {})) << "wrote " << c.write;
        } else {
            EXPECT_TRUE(kt::LogIs(Log(), {{MsgPropertyChanged, kt::PropSpacing, 0}})) << "wrote " << c.write;
        }
        // The stored value is kept, not the written one, because the effect compares the next
        // write with what it stored.
        previous = c.stored;
    }
}

TEST_F(Properties, DirectionClampsWithBracketingMessages) {
    // Only the direction has its change message enclosed by a begin and an end message, and all
    // three are expected even if the clamp leaves the value as it was.
    const std::vector<kt::Expected> change = {
        {MsgDirectionBegin, 0, 0}, {MsgPropertyChanged, kt::PropDirection, 0}, {MsgDirectionEnd, 0, 0}};
    host().SetPropertyDouble(kt::PropDirection, 90.0);
    EXPECT_TRUE(kt::LogIs(Log(), change));
    // 120 while at 90: a new value to the test, so the full change, stored 90.
    host().ClearLog();
    host().SetPropertyDouble(kt::PropDirection, 120.0);
    EXPECT_TRUE(kt::LogIs(Log(), change));
    EXPECT_EQ(host().GetPropertyDouble(kt::PropDirection), 90.0);
    host().ClearLog();
    host().SetPropertyDouble(kt::PropDirection, -100.0);
    EXPECT_TRUE(kt::LogIs(Log(), change));
    EXPECT_EQ(host().GetPropertyDouble(kt::PropDirection), -90.0);
    host().ClearLog();
    host().SetPropertyDouble(kt::PropDirection, Inf);
    EXPECT_TRUE(kt::LogIs(Log(), change));
    EXPECT_EQ(host().GetPropertyDouble(kt::PropDirection), 90.0);
}

// A NaN would pass every clamp and poison the filters: it is ignored.
TEST_F(Properties, NaNWritesAreIgnored) {
    // Neither value is a default, so a NaN write that fell back to the defaults would be noticed.
    host().SetPropertyDouble(kt::PropDirection, 20.0);
    host().SetPropertyDouble(kt::PropSpacing, 0.3);
    host().ClearLog();
    host().SetPropertyDouble(kt::PropDirection, NaN);
    host().SetPropertyDouble(kt::PropSpacing, -NaN);
    EXPECT_TRUE(kt::LogIs(Log(), {}));
    EXPECT_EQ(host().GetPropertyDouble(kt::PropDirection), 20.0);
    EXPECT_EQ(host().GetPropertyDouble(kt::PropSpacing), 0.3);
    // Four blocks of a constant input push signal through the filters, so a NaN in them would
    // reach the outputs.
    std::vector<double> input(4096, 1.0);
    host().Process(input.data(), 4096);
    for (int m = 0; m < 4; ++m) {
        for (double v : host().MicOutput(m)) ASSERT_TRUE(std::isfinite(v)) << "mic " << m;
    }
}

TEST_F(Properties, SpeedValuesAndPeriods) {
    // The speed starts at 0 and an equal write sends nothing, so 0 comes after 3 and each value
    // differs from the one before. 7 and -2 are not in the declared list but are stored as
    // written, without a clamp.
    for (int32_t speed : {1, 2, 3, 0, 7, -2}) {
        host().ClearLog();
        host().SetPropertyInt(kt::PropMotionSpeed, speed);
        EXPECT_TRUE(kt::LogIs(Log(), {{MsgPropertyChanged, kt::PropMotionSpeed, 0}})) << "speed " << speed;
        EXPECT_EQ(host().GetPropertyInt(kt::PropMotionSpeed), speed);
    }
}

TEST_F(Properties, LayoutByteIsStoredAsReceived) {
    host().SetPropertyByte(kt::PropLayout, 1);
    EXPECT_EQ(host().GetPropertyByte(kt::PropLayout), 1);
    // Values are read through unaligned pointers too.
    alignas(8) unsigned char buffer[16] = {};
    const double spacing = 0.125;
    // The buffer is aligned to 8 bytes, so buffer + 1 here and buffer + 3 below are certain to be
    // misaligned for a double.
    std::memcpy(buffer + 1, &spacing, sizeof(spacing));
    effect().SetProperty(kt::PropSpacing, buffer + 1, 0);
    EXPECT_EQ(host().GetPropertyDouble(kt::PropSpacing), 0.125);
    double out = 0.0;
    // The old bytes are cleared so that the value read back can only come from GetProperty.
    std::memset(buffer, 0, sizeof(buffer));
    effect().GetProperty(kt::PropSpacing, buffer + 3);
    std::memcpy(&out, buffer + 3, sizeof(out));
    EXPECT_EQ(out, 0.125);
}

}  // namespace
