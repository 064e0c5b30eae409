// Resources: Process allocates and locks nothing (with and without a sweep
// step), and a microphone-count change whose buffers cannot be made leaves a
// consistent effect.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/allocation_probe.h"
#include "reference/filter_reference.h"
#include "tests/module/effect_fixture.h"

namespace {

namespace kr = kestrivox::reference;
namespace kt = kestrivox::testing;
using kestrivox::host::ProbeCounts;
using kestrivox::host::ProbeScope;

class Resources : public kt::EffectTest {};

struct ProcessCase {
    int32_t mics;
    int32_t speed;
    uint8_t serial;
    int32_t frames;
};

TEST_F(Resources, ProcessAllocatesAndLocksNothing) {
    KESTRIVOX_REQUIRE_PROBE();
    const ProcessCase cases[] = {{4, 0, 0, 1024},   {4, 3, 0, 1024},  {500, 0, 0, 1024},
                                 {500, 3, 0, 3000}, {500, 1, 1, 256}, {1, 2, 0, 4096}};
    for (const ProcessCase& c : cases) {
        host().SetPropertyInt(kt::PropMicCount, c.mics);
        host().SetPropertyByte(kt::PropLayout, c.serial);
        host().SetPropertyInt(kt::PropMotionSpeed, c.speed);
        host().SetFrameSize(c.frames);
        host().PreparePins();
        host().ClearLog();
        const std::vector<double> input = kr::NoiseSignal(static_cast<std::size_t>(c.frames), 3);
        ProbeCounts counts;
        {
            ProbeScope scope;
            for (int call = 0; call < 6; ++call) host().Process(input.data(), c.frames);
            counts = scope.counts();
        }
        EXPECT_EQ(counts.allocations, 0u) << c.mics << " mics, speed " << c.speed << ", frames " << c.frames;
        EXPECT_EQ(counts.frees, 0u) << c.mics << " mics, speed " << c.speed;
        EXPECT_EQ(counts.locks, 0u) << c.mics << " mics, speed " << c.speed;
        if (c.speed != 0) {
            // At least one sweep step (and its redesign) ran inside the probed calls.
            EXPECT_FALSE(host().log().empty()) << "no sweep step happened";
        }
        host().SetPropertyInt(kt::PropMotionSpeed, 0);
    }
}

// The effect's own view must stay consistent: micCount entries everywhere.
void ExpectConsistent(kestrivox::host::ReferenceHost& host, QZEffect& effect, int32_t mics) {
    EXPECT_EQ(host.GetPropertyInt(kt::PropMicCount), mics);
    // Pins as the effect reports them: mics microphone pins, then the direction pin.
    PinInfo info{};
    EXPECT_EQ(effect.GetPinInfo(mics, PinOutput, &info), 1);
    EXPECT_EQ(info.pinType, PinTypeValue);
    EXPECT_EQ(host.micCount(), mics);
    const std::vector<double> input(2048, 1.0);
    EXPECT_EQ(host.Process(input.data(), 2048), 1);
    EXPECT_EQ(host.DirectionValue(), host.GetPropertyDouble(kt::PropDirection));
    for (const std::string& p : host.problems()) ADD_FAILURE() << "host: " << p;
}

TEST_F(Resources, FailedMicrophoneBuffersLeaveNoMicrophones) {
    KESTRIVOX_REQUIRE_PROBE();
    // 4 -> 6: the allocations are two pointer arrays, 12 buffers and the
    // array of places a block is convolved into.
    for (uint64_t k = 1; k <= 15; ++k) {
        host().SetPropertyInt(kt::PropMicCount, 4);
        host().PreparePins();
        host().ClearLog();
        {
            ProbeScope scope;
            scope.FailAllocation(k);
            effect().SetProperty(kt::PropMicCount, nullptr, 0);  // ignored
            const int32_t six = 6;
            effect().SetProperty(kt::PropMicCount, &six, 0);
            EXPECT_EQ(scope.counts().injectedFailures, 1u) << "allocation " << k;
            // Everything made before the failure was released again, and the old buffers too.
            EXPECT_EQ(scope.counts().frees, scope.counts().allocations - 1 + 11) << "allocation " << k;
        }
        // The pins were re-declared for no microphones and message 29 still went out.
        ASSERT_FALSE(host().log().empty());
        EXPECT_EQ(host().log().back().code, MsgPropertyChanged);
        ExpectConsistent(host(), effect(), 0);
        // A later change works again and the audio is right.
        host().SetPropertyInt(kt::PropMicCount, 3);
        ExpectConsistent(host(), effect(), 3);
        const std::vector<double> input = kr::NoiseSignal(4096, k);
        host().Reset();
        const auto out = RunStream(input, {1024}, 3);
        for (int m = 0; m < 3; ++m) EXPECT_TRUE(kt::IsDelayedCopy(out[m], input, 1536, 1e-12)) << "mic " << m;
    }
}

// After a failed change the effect has no microphones; any later write retries,
// a write of 0 too (it is clamped to 1 and makes one working microphone).
TEST_F(Resources, WriteOfZeroAfterAFailedChangeRetries) {
    KESTRIVOX_REQUIRE_PROBE();
    {
        ProbeScope scope;
        scope.FailAllocation(1);
        const int32_t six = 6;
        effect().SetProperty(kt::PropMicCount, &six, 0);
    }
    ASSERT_EQ(host().GetPropertyInt(kt::PropMicCount), 0);
    host().ClearLog();
    host().SetPropertyInt(kt::PropMicCount, 0);
    std::vector<kt::Expected> want = {{MsgSetOutputPins, 0, 0},
                                      {MsgSetOutputPins, 2, 0},
                                      kt::WithRecord(MsgSetOutputPinInfo, 0),
                                      kt::WithRecord(MsgSetOutputPinInfo, 1),
                                      {MsgPropertyChanged, kt::PropMicCount, 0}};
    EXPECT_TRUE(kt::LogIs(host().log(), want));
    ExpectConsistent(host(), effect(), 1);
    const std::vector<double> input = kr::NoiseSignal(4096, 5);
    host().Reset();
    const auto out = RunStream(input, {1024}, 1);
    EXPECT_TRUE(kt::IsDelayedCopy(out[0], input, 1536, 1e-12));
}

// Properties, pins, Reset and the sweep on top of each other for a while, then
// unload: nothing stays allocated.
TEST_F(Resources, BusyEffectReleasesEverything) {
    KESTRIVOX_REQUIRE_PROBE();
    ProbeScope scope;
    {
        kestrivox::host::ReferenceHost other;
        std::string error;
        ASSERT_TRUE(other.Load(module(), error)) << error;
        const std::vector<double> input = kr::NoiseSignal(3000, 4);
        for (int32_t mics : {7, 1, 32, 2}) {
            other.SetPropertyInt(kt::PropMicCount, mics);
            other.SetPropertyByte(kt::PropLayout, static_cast<uint8_t>(mics & 1));
            other.SetPropertyInt(kt::PropMotionSpeed, 3);
            other.SetPropertyDouble(kt::PropSpacing, 0.02 * mics);
            other.DeclareProperties();
            for (int call = 0; call < 4; ++call) other.Process(input.data(), 3000 - 700 * call);
            other.Reset();
        }
    }
    const ProbeCounts c = scope.counts();
    EXPECT_EQ(c.allocations, c.frees) << "allocations and frees differ";
}

}  // namespace
