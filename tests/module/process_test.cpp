// Process end to end: exact delays, the fractional kernel, frame lengths,
// layouts, null pins, Reset, and frames the host sizes oddly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "reference/filter_reference.h"
#include "tests/module/effect_fixture.h"

namespace {

namespace kr = kestrivox::reference;
namespace kt = kestrivox::testing;

// The value is 1024 + 512. A block of 1024 samples must be complete before any of it comes out,
// and the fractional test below adds only that 1024 itself, since its reference taps already carry
// the centre.
constexpr int64_t Latency = 1536;  // one block plus the filter centre

class Process : public kt::EffectTest {
protected:
    // Spacing at which microphone i is delayed by exactly i samples at +-90 degrees.
    void SetIntegerDelays(double directionDeg) {
        // Per-microphone delay in samples is rate x spacing x sin(direction) / 343.7, so this
        // spacing cancels the rate and leaves exactly sin(direction). At 48000 Hz it is about
        // 0.00716 m: one sample per index at 90 degrees, minus one at -90.
        host().SetPropertyDouble(kt::PropSpacing, 343.7 / host().sampleRate());
        host().SetPropertyDouble(kt::PropDirection, directionDeg);
    }
};

// A named list of frame lengths that splits one input stream into Process calls; the name only
// labels failures.
struct FramePattern {
    const char* name;
    std::vector<int32_t> frames;
};

// The lengths sit around the block of 1024. 1 and 7 need many calls to fill a block, 1023 and 1025
// drift by one sample per call against the block edge, and 3000 completes two or three blocks in
// one call. The mixed list adds empty frames between the others.
const FramePattern Patterns[] = {
    {"1", {1}},       {"256", {256}},   {"1024", {1024}},
    {"3000", {3000}}, {"7", {7}},       {"1023", {1023}},
    {"1025", {1025}}, {"2048", {2048}}, {"mixed", {1, 256, 0, 3000, 1024, 7, 0, 2047, 2}},
};

TEST_F(Process, DirectionZeroDelaysEveryMicrophoneBy1536) {
    const std::vector<double> input = kr::NoiseSignal(9000, 1);
    for (const FramePattern& p : Patterns) {
        // Without this, the first outputs of a pattern would be the tail of the previous pattern's
        // stream instead of silence.
        host().Reset();
        // Direction is still at its default 0, so sin(direction) is 0 and the spacing plays no
        // part.
        const auto out = RunStream(input, p.frames, 4);
        for (int m = 0; m < 4; ++m) {
            EXPECT_TRUE(kt::IsDelayedCopy(out[m], input, Latency, 1e-12)) << "frames " << p.name << ", mic " << m;
        }
    }
}

TEST_F(Process, IntegerDelaysAddTheMicrophoneIndex) {
    const std::vector<double> input = kr::NoiseSignal(6000, 2);
    host().SetPropertyInt(kt::PropMicCount, 8);
    for (double direction : {90.0, -90.0}) {
        // Both writes come before Reset, so the stream runs under one set of delays from its first
        // block.
        SetIntegerDelays(direction);
        host().Reset();
        const auto out = RunStream(input, {700}, 8);
        for (int m = 0; m < 8; ++m) {
            // At -90 degrees the higher microphones lead: microphone 7 comes out after 1536 - 7 =
            // 1529 samples, against 1543 at +90. The filter centre leaves room for these negative
            // delays.
            const int64_t delay = Latency + (direction > 0 ? m : -m);
            EXPECT_TRUE(kt::IsDelayedCopy(out[m], input, delay, 1e-9)) << "direction " << direction << ", mic " << m;
        }
    }
}

// Every frame pattern produces the same stream, bit for bit, in both layouts.
TEST_F(Process, FrameLengthsDoNotChangeTheStream) {
    // With 33 degrees and 0.05 m each microphone adds about 3.80 samples, so the comparison covers
    // truly fractional delays and not just shifted copies.
    host().SetPropertyDouble(kt::PropDirection, 33.0);
    host().SetPropertyDouble(kt::PropSpacing, 0.05);
    const std::vector<double> input = kr::NoiseSignal(8000, 3);
    host().Reset();
    // The yardstick is one block per call in the default parallel layout. Every later run must
    // equal it exactly, so no tolerance is given.
    const auto reference = RunStream(input, {1024}, 4);
    for (uint8_t serial : {0, 1}) {
        host().SetPropertyByte(kt::PropLayout, serial);
        for (const FramePattern& p : Patterns) {
            host().Reset();
            const auto out = RunStream(input, p.frames, 4);
            for (int m = 0; m < 4; ++m) {
                // The cast makes gtest print a number; a uint8_t would be streamed as a character.
                EXPECT_EQ(out[m], reference[m]) << "frames " << p.name << ", mic " << m << ", serial " << int(serial);
            }
        }
    }
}

// 500 microphones, integer delays 0 to 499 samples on top of the latency.
// A write between two calls applies from the block completed after it,
// whatever the frame length: the block completed just before the write still
// comes out under the old delays, and the next one under the new.
TEST_F(Process, AChangeBetweenCallsAppliesFromTheNextBlock) {
    constexpr int32_t Mics = 6;  // a group of four and a padded one
    // The change is applied only when pos equals this value, so every framing must land on it: 4 x
    // 1024, 2 x 2048, 16 x 256, 1 x 4096 or two rounds of 512 + 1536. A framing that steps over
    // 4096 would never trigger the write. It is also a block edge, which fixes where the switch
    // shows.
    constexpr std::size_t ChangeAt = 4096;
    const std::vector<double> input = kr::NoiseSignal(9216, 21);
    struct Change {
        const char* name;
        void (*apply)(kestrivox::host::ReferenceHost&);
        int32_t delayPerMic;  // samples per microphone index, after the change
    };
    // Both changes start from +1 sample per index. Turning to -90 degrees flips the sign, and
    // doubling the spacing at 90 degrees doubles the step. The lambdas capture nothing, as the
    // plain function pointer requires.
    const Change changes[] = {
        {"direction", [](kestrivox::host::ReferenceHost& h) { h.SetPropertyDouble(kt::PropDirection, -90.0); }, -1},
        {"spacing",
         [](kestrivox::host::ReferenceHost& h) { h.SetPropertyDouble(kt::PropSpacing, 2 * 343.7 / h.sampleRate()); },
         2},
    };
    const std::vector<std::vector<int32_t>> framings = {{1024}, {2048}, {256}, {4096}, {512, 1536}};
    host().SetPropertyInt(kt::PropMicCount, Mics);
    for (const Change& change : changes) {
        for (const auto& frames : framings) {
            SCOPED_TRACE(std::string(change.name) + ", first frame " + std::to_string(frames[0]));
            // This restores both the direction and the spacing, undoing whichever of them the
            // previous run changed.
            SetIntegerDelays(90.0);
            host().Reset();
            std::vector<std::vector<double>> out(Mics);
            std::size_t pos = 0;
            for (std::size_t call = 0; pos < input.size(); ++call) {
                // The write lands after input sample 4095 has been delivered and before 4096 is.
                if (pos == ChangeAt) change.apply(host());
                // The last call is cut to what is left: with frames of 4096, the third call gets
                // 9216 - 8192 = 1024 samples.
                const auto n =
                    static_cast<int32_t>(std::min<std::size_t>(frames[call % frames.size()], input.size() - pos));
                ASSERT_EQ(host().Process(input.data() + pos, n), 1);
                for (int32_t m = 0; m < Mics; ++m) {
                    const auto o = host().MicOutput(m);
                    out[m].insert(out[m].end(), o.begin(), o.begin() + n);
                }
                pos += static_cast<std::size_t>(n);
            }
            for (int32_t m = 0; m < Mics; ++m) {
                // The block holding inputs 3072 to 4095 was completed before the write and comes
                // out at 4096 to 5119, still under the old delays. Output 5120 is therefore the
                // first under the new ones.
                const std::size_t switchAt = ChangeAt + 1024;  // the first sample of the next block's output
                const std::vector<double> before(out[m].begin(), out[m].begin() + switchAt);
                EXPECT_TRUE(kt::IsDelayedCopy(before, input, Latency + m, 1e-9)) << "mic " << m << " before";
                const int64_t delay = Latency + change.delayPerMic * m;
                double worst = 0.0;
                for (std::size_t n = switchAt; n < out[m].size(); ++n) {
                    // The samples after the switch are checked by index because they start in the
                    // middle of the stream. For microphone 5 after the direction change the delay
                    // is 1531, so output 5120 must be input 3589. That input arrived before the
                    // write, so the new delay also applies to input already held.
                    const int64_t src = static_cast<int64_t>(n) - delay;
                    const double want = src >= 0 && src < static_cast<int64_t>(input.size()) ? input[src] : 0.0;
                    worst = std::max(worst, std::fabs(out[m][n] - want));
                }
                EXPECT_LE(worst, 1e-9) << "mic " << m << " after";
            }
        }
    }
}

TEST_F(Process, FiveHundredMicrophones) {
    // 500 is the highest count the effect accepts. Microphone 499 is then 1536 + 499 = 2035
    // samples late, which leaves 2061 of the 4096 outputs carrying signal.
    host().SetPropertyInt(kt::PropMicCount, 500);
    SetIntegerDelays(90.0);
    const std::vector<double> input = kr::NoiseSignal(4096, 12);
    host().Reset();
    const auto out = RunStream(input, {1024}, 500);
    for (int m = 0; m < 500; ++m) {
        // ASSERT stops at the first wrong microphone, where EXPECT could print 500 failures.
        ASSERT_TRUE(kt::IsDelayedCopy(out[m], input, Latency + m, 1e-9)) << "mic " << m;
    }
}

// Spacing 0 (a write of -1 clamps to it): every microphone hears the same.
TEST_F(Process, SpacingZeroGivesIdenticalMicrophones) {
    // A direction away from 0 is needed here, since at 0 degrees the microphones agree for any
    // spacing. At 45 degrees the default 0.01 m would already put them about 0.99 samples apart.
    host().SetPropertyDouble(kt::PropDirection, 45.0);
    host().SetPropertyDouble(kt::PropSpacing, -1.0);
    const std::vector<double> input = kr::NoiseSignal(3000, 13);
    host().Reset();
    const auto out = RunStream(input, {1000}, 4);
    for (int m = 0; m < 4; ++m) EXPECT_TRUE(kt::IsDelayedCopy(out[m], input, Latency, 1e-12)) << "mic " << m;
}

// A fractional delay: the output is the input convolved with the truncated
// periodic kernel, one block later.
TEST_F(Process, FractionalDelayMatchesDirectConvolution) {
    const double spacing = 0.01, direction = 30.0;
    host().SetPropertyDouble(kt::PropSpacing, spacing);
    host().SetPropertyDouble(kt::PropDirection, direction);
    const std::vector<double> input = kr::NoiseSignal(5000, 4);
    host().Reset();
    const auto out = RunStream(input, {480}, 4);
    const long double radians = direction * 3.141592653589793 / 180.0;
    for (int m = 0; m < 4; ++m) {
        // Microphone 1 gets 48000 x 0.5 x 0.01 / 343.7, about 0.698 samples, and microphone 3
        // about 2.095. Microphone 0 has no delay and checks the plain centre.
        const long double delay = 48000.0L * std::sin(radians) * m * spacing / 343.7L;
        const std::vector<long double> taps = kr::ReferenceDelayTaps(delay);
        std::vector<double> want(input.size());
        const std::vector<double> convolved = kr::ConvolveDirect(input, taps);
        // The first 1024 entries of want stay 0, because nothing comes out until the first block
        // is complete.
        for (std::size_t n = 1024; n < want.size(); ++n) want[n] = convolved[n - 1024];
        const double errDb = kr::RelativeErrorDb(out[m], want, want.size());
        EXPECT_LT(errDb, -250.0) << "mic " << m << " (delay " << static_cast<double>(delay) << "): error " << errDb
                                 << " dB";
    }
}

TEST_F(Process, ResetStartsANewStreamWithSilentFirstBlock) {
    const std::vector<double> input = kr::NoiseSignal(4096, 5);
    // This run leaves signal in the buffers, and its output is dropped; Reset has to clear it.
    RunStream(input, {1000}, 4);
    host().Reset();
    const std::vector<double> ones(1024, 1.0);
    // The frame completes a block within this call, yet all 1024 outputs must be 0: the block is
    // heard from the next call on.
    ASSERT_EQ(host().Process(ones.data(), 1024), 1);
    for (int m = 0; m < 4; ++m) {
        for (double v : host().MicOutput(m)) ASSERT_EQ(v, 0.0) << "mic " << m;
    }
    // And the stream after Reset is that of a fresh effect.
    host().Reset();
    const auto afterReset = RunStream(input, {333}, 4);
    // Calling TearDown and SetUp by hand replaces the effect in the middle of the test. The
    // closing TearDown from gtest then acts on the new one. No property was written, so both runs
    // use the defaults.
    kt::EffectTest::TearDown();
    kt::EffectTest::SetUp();
    const auto fresh = RunStream(input, {333}, 4);
    for (int m = 0; m < 4; ++m) EXPECT_EQ(afterReset[m], fresh[m]) << "mic " << m;
}

// Process before any Reset starts from the state Reset gives.
TEST_F(Process, FirstProcessWithoutResetIsAFreshStream) {
    const std::vector<double> input = kr::NoiseSignal(3000, 6);
    // This must be the first audio the effect sees, so no Process or Reset may be put before it.
    const auto first = RunStream(input, {512}, 4);
    host().Reset();
    const auto again = RunStream(input, {512}, 4);
    for (int m = 0; m < 4; ++m) EXPECT_EQ(first[m], again[m]) << "mic " << m;
}

TEST_F(Process, NullOutputPinsAreSkippedAndTheirBlocksStillComputed) {
    host().SetPropertyDouble(kt::PropSpacing, 343.7 / 48000.0);
    host().SetPropertyDouble(kt::PropDirection, 90.0);
    const std::vector<double> input = kr::NoiseSignal(6144, 7);
    host().PreparePins();
    host().SetOutputPinNull(1, true);
    host().SetOutputPinNull(3, true);
    std::vector<std::vector<double>> out(4);
    for (std::size_t pos = 0; pos < input.size(); pos += 1024) {
        // Pin 1 is null for the first four frames and connected for the last two.
        if (pos == 4096) {
            host().SetOutputPinNull(1, false);  // pin 1 back: its stream went on meanwhile
        }
        ASSERT_EQ(host().Process(input.data() + pos, 1024), 1);
        for (int m = 0; m < 4; ++m) {
            const auto o = host().MicOutput(m);
            // Null pins are appended as well, so out[1] and out[3] keep the same length as the
            // others. For those frames they hold whatever the host buffer contained.
            out[m].insert(out[m].end(), o.begin(), o.end());
        }
        // The direction pin is written even while microphone pins are null.
        EXPECT_EQ(host().DirectionValue(), 90.0);
    }
    EXPECT_TRUE(kt::IsDelayedCopy(out[0], input, Latency, 1e-9));
    EXPECT_TRUE(kt::IsDelayedCopy(out[2], input, Latency + 2, 1e-9));
    // Pin 3 was never written; its host buffer still holds its initial zeros.
    for (double v : out[3]) ASSERT_EQ(v, 0.0);
    const std::vector<double> lastFrames(out[1].begin() + 4096, out[1].end());
    std::vector<double> want(2048);
    // Microphone 1 is 1537 samples late, so output 4096 must be input 2559, which arrived while
    // the pin was null. The delay is already worked into want, hence the 0 in the comparison
    // below.
    for (int n = 0; n < 2048; ++n) want[n] = input[static_cast<std::size_t>(4096 + n - Latency - 1)];
    EXPECT_TRUE(kt::IsDelayedCopy(lastFrames, want, 0, 1e-9));
}

TEST_F(Process, SerialPlacesMicrophoneIAtIFrames) {
    host().SetPropertyInt(kt::PropMicCount, 5);
    host().SetPropertyDouble(kt::PropSpacing, 343.7 / 48000.0);
    host().SetPropertyDouble(kt::PropDirection, -90.0);
    const std::vector<double> input = kr::NoiseSignal(7000, 8);
    host().Reset();
    // The parallel run uses frames of 600 and the serial one 700; they can be compared because the
    // frame length does not alter the stream.
    const auto parallel = RunStream(input, {600}, 5);
    host().SetPropertyByte(kt::PropLayout, 1);
    ASSERT_TRUE(host().serialLayout());
    host().Reset();
    // Read the Serial pin directly: microphone i at values i x F to (i + 1) x F - 1.
    std::vector<std::vector<double>> serial(5);
    for (std::size_t pos = 0; pos < input.size(); pos += 700) {
        const int32_t n = static_cast<int32_t>(std::min<std::size_t>(700, input.size() - pos));
        ASSERT_EQ(host().Process(input.data() + pos, n), 1);
        const auto all = host().OutputPin(0);
        // The pin buffer may be longer than the frame needs, so only a lower bound is required.
        ASSERT_GE(all.size(), static_cast<std::size_t>(5 * n));
        for (int m = 0; m < 5; ++m) {
            // The stride is the length of this call's frame: with n = 700, microphone 2 occupies
            // values 1400 to 2099.
            serial[m].insert(serial[m].end(), all.begin() + m * n, all.begin() + (m + 1) * n);
        }
        EXPECT_EQ(host().DirectionValue(), -90.0);
    }
    for (int m = 0; m < 5; ++m) EXPECT_EQ(serial[m], parallel[m]) << "mic " << m;
}

TEST_F(Process, SerialWithNullBlockPinStillWritesTheDirection) {
    host().SetPropertyByte(kt::PropLayout, 1);
    // 12.5 is not the default and is exact in binary, so the equality below shows that this value
    // was written.
    host().SetPropertyDouble(kt::PropDirection, 12.5);
    host().PreparePins();
    // In the serial layout pin 0 carries all microphones and pin 1 the direction, so only the
    // audio is disconnected.
    host().SetOutputPinNull(0, true);
    const std::vector<double> input(1024, 1.0);
    ASSERT_EQ(host().Process(input.data(), 1024), 1);
    EXPECT_EQ(host().DirectionValue(), 12.5);
}

TEST_F(Process, DirectionPinReportsEveryCallAlsoForEmptyFrames) {
    // 3000 values cover the longest frame in the list; each call reads from the start again.
    const std::vector<double> input(3000, 0.5);
    for (int32_t n : {1024, 0, 17, 3000, 0}) {
        ASSERT_EQ(host().Process(input.data(), n), 1);
        EXPECT_EQ(host().DirectionValue(), 0.0) << "frame of " << n;
    }
}

// The raw operation: null arrays, null records and null data.
class RawProcess : public kt::EffectTest {
protected:
    std::vector<double> in_ = std::vector<double>(1024, 0.0);
    // Four microphone buffers and one for the direction. No expected output is -7, so a value
    // still at -7 was not written.
    std::vector<std::vector<double>> out_ = std::vector<std::vector<double>>(5, std::vector<double>(1024, -7.0));
    PinData inPin_{nullptr};
    // The array points at the member record, so a test only has to set inPin_.data to change what
    // the next call reads.
    PinData* inputs_[1] = {&inPin_};
    PinData outPins_[5];
    PinData* outputs_[5];

    void SetUp() override {
        kt::EffectTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before going on.
        if (IsSkipped()) return;
        for (int p = 0; p < 5; ++p) {
            // The records keep raw pointers into out_, so its vectors must not be resized during a
            // test.
            outPins_[p].data = out_[p].data();
            outputs_[p] = &outPins_[p];
        }
    }
};

TEST_F(RawProcess, NullInputDataIsSilence) {
    const std::vector<double> input = kr::NoiseSignal(4096, 9);
    // Reference: the same stream with frames 1 and 2 silent.
    std::vector<double> withSilence = input;
    for (int n = 1024; n < 3072; ++n) withSilence[static_cast<std::size_t>(n)] = 0.0;
    const auto want = RunStream(withSilence, {1024}, 4);
    host().Reset();
    std::vector<std::vector<double>> got(4);
    for (int call = 0; call < 4; ++call) {
        // The record's data pointer is not const, so the cast is needed. The samples belong to a
        // const vector, and Process must only read them.
        inPin_.data = (call == 1 || call == 2) ? nullptr : const_cast<double*>(input.data() + call * 1024);
        ASSERT_EQ(effect().Process(inputs_, outputs_, 0), 1);
        // The next call overwrites out_, so each frame is collected straight away.
        for (int m = 0; m < 4; ++m) got[m].insert(got[m].end(), out_[m].begin(), out_[m].end());
    }
    for (int m = 0; m < 4; ++m) EXPECT_EQ(got[m], want[m]) << "mic " << m;
}

TEST_F(RawProcess, NullArraysAndNullRecordsDoNotCrash) {
    EXPECT_EQ(effect().Process(nullptr, nullptr, 0), 1);
    EXPECT_EQ(effect().Process(inputs_, nullptr, 0), 1);
    PinData* noInput[1] = {nullptr};
    outputs_[2] = nullptr;
    outputs_[4] = nullptr;
    // The fourth output is the null record and the fifth, also null, is the direction pin; the
    // call must still succeed.
    EXPECT_EQ(effect().Process(noInput, outputs_, 0), 1);
    // Pins 0, 1 and 3 were written (with silence); 2 was a null record.
    EXPECT_EQ(out_[0][0], 0.0);
    EXPECT_EQ(out_[2][0], -7.0);
}

// A null array still moves the block machinery on: three calls of silence,
// then one real frame, give the fourth frame of an all-silent-then-real stream.
TEST_F(RawProcess, NullArraysStillAdvanceTheStream) {
    const std::vector<double> frame = kr::NoiseSignal(1024, 10);
    // Five frames are needed although the real one is the fourth. It fills 3072 to 4095 and comes
    // out 1536 samples later, from 4608, which is 512 samples into the fifth frame.
    std::vector<double> stream(5 * 1024, 0.0);
    std::copy(frame.begin(), frame.end(), stream.begin() + 3 * 1024);
    const auto want = RunStream(stream, {1024}, 4);
    host().Reset();
    for (int call = 0; call < 3; ++call) ASSERT_EQ(effect().Process(nullptr, nullptr, 0), 1);
    inPin_.data = const_cast<double*>(frame.data());
    ASSERT_EQ(effect().Process(inputs_, outputs_, 0), 1);
    // Null data stands for silence and matches the zeros of the fifth frame in stream.
    inPin_.data = nullptr;
    ASSERT_EQ(effect().Process(inputs_, outputs_, 0), 1);
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(out_[m], std::vector<double>(want[m].begin() + 4 * 1024, want[m].end())) << "mic " << m;
    }
}

TEST_F(RawProcess, NonPositiveFrameSizeMovesNothing) {
    // The smallest int32_t has no positive counterpart, so code that negated a size would overflow
    // on it.
    for (int32_t size : {0, -1, -4096, std::numeric_limits<int32_t>::min()}) {
        // The frame length reaches the effect through this call; Process itself is not given one.
        effect().FrameSizeChanged(size, 1);
        // The previous round wrote 0 here, so the mark is set again to show that this round writes
        // the direction too.
        out_[4][0] = -7.0;
        inPin_.data = in_.data();
        EXPECT_EQ(effect().Process(inputs_, outputs_, 0), 1) << size;
        for (int m = 0; m < 4; ++m) EXPECT_EQ(out_[m][0], -7.0) << "frame size " << size << " wrote mic " << m;
        EXPECT_EQ(out_[4][0], 0.0) << "direction pin, frame size " << size;
    }
}

}  // namespace
