// The Kestrivox module itself in the reference host: the real load path, what
// the host learns at construction and from the pin queries, and a Process
// call that neither allocates nor locks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/allocation_probe.h"
#include "tests/common/loaded_module.h"
#include "tests/common/probe_support.h"

namespace {

using kestrivox::host::MessageCodes;
using kestrivox::host::ProbeScope;
using kestrivox::host::ReferenceHost;

class KestrivoxInHost : public kestrivox::testing::LoadedModuleTest {
protected:
    void ConfigureHost(ReferenceHost& h) override {
        h.SetInitialFrameSize(512);
        h.SetInitialSampleRate(44100);
    }
};

TEST_F(KestrivoxInHost, DescribesItselfAndAsksForTheSettings) {
    auto d = module().Describe();
    EXPECT_EQ(d.name, "Kestrivox");
    EXPECT_EQ(d.typeCode, 75);
    EXPECT_EQ(host().EffectName(), "Kestrivox");
    ASSERT_GE(host().log().size(), 2u);
    EXPECT_EQ(host().log()[0].code, MsgGetSetting);
    EXPECT_EQ(host().log()[0].a, SettingFrameSize);
    EXPECT_EQ(host().log()[1].code, MsgGetSetting);
    EXPECT_EQ(host().log()[1].a, SettingSampleRate);
    EXPECT_NEAR(host().GetPropertyDouble(4), 687.4 / 44100, 1e-15);
}

TEST_F(KestrivoxInHost, DefaultPinsAsTheHostSeesThem) {
    ASSERT_EQ(host().outputPins().size(), 5u);
    EXPECT_EQ(host().micCount(), 4);
    EXPECT_EQ(host().directionPin(), 4);
    EXPECT_EQ(host().outputPins()[0].valueCount, 512);
    EXPECT_EQ(host().PinName(0, PinOutput), "Mic[0]");
    EXPECT_EQ(host().PinName(4, PinOutput), "Source Direction");
}

TEST_F(KestrivoxInHost, ProcessAllocatesNothingAndTakesNoLock) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    host().SetPropertyDouble(1, 30.0);
    host().Reset();
    std::vector<double> input(512, 0.25);
    host().Process(input.data(), 512);  // first call may size buffers
    host().ClearLog();
    for (int call = 0; call < 8; ++call) {
        ProbeScope scope;
        host().Process(input.data(), 512);
        EXPECT_EQ(scope.counts().allocations, 0u) << "call " << call;
        EXPECT_EQ(scope.counts().locks, 0u) << "call " << call;
    }
    EXPECT_EQ(host().DirectionValue(), 30.0);
}

TEST_F(KestrivoxInHost, ReservedFramesLetEveryCallPickItsCountWithoutAllocating) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    host().SetPropertyDouble(1, 30.0);
    host().ReserveFrames(4096);
    host().Reset();
    std::vector<double> input(4096, 0.25);
    const int32_t counts[] = {1, 4096, 7, 1023, 1024, 1025, 2, 3000, 512, 4096, 1};
    for (int32_t frames : counts) {
        ProbeScope scope;
        host().Process(input.data(), frames);
        EXPECT_EQ(scope.counts().allocations, 0u) << frames << " frames";
        EXPECT_EQ(scope.counts().locks, 0u) << frames << " frames";
        EXPECT_EQ(host().frameSize(), frames);
        EXPECT_EQ(host().MicOutput(3).size(), static_cast<std::size_t>(frames));
    }
}

TEST_F(KestrivoxInHost, TheProbeSeesTheModulesOwnAllocations) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    // A change of the microphone count re-makes the buffers inside the module:
    // proof that the interposers reach into a library loaded with dlopen.
    ProbeScope scope;
    host().SetPropertyInt(0, 8);
    EXPECT_GE(scope.counts().allocations, 16u) << "two buffers per microphone";
    EXPECT_GE(scope.counts().frees, 8u);
}

TEST_F(KestrivoxInHost, SweepMessagesFromProcessAllocateNothing) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    host().SetPropertyInt(5, 3);  // Fast
    host().Reset();
    std::vector<double> input(512, 0.0);
    host().Process(input.data(), 512);
    host().ClearLog();
    uint64_t allocations = 0, locks = 0;
    for (int call = 0; call < 40; ++call) {
        ProbeScope scope;
        host().Process(input.data(), 512);
        allocations += scope.counts().allocations;
        locks += scope.counts().locks;
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks, 0u);
    // Fast steps every 5 blocks = 10 calls of 512 samples: 4 steps of three messages.
    EXPECT_EQ(MessageCodes(host().log()).size() % 3, 0u);
    EXPECT_GE(host().log().size(), 3u);
}

}  // namespace
