// Construction: the host's two settings, defaults, base fields, and release of
// everything (also when an allocation fails part-way).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "host/allocation_probe.h"
#include "host/module_library.h"
#include "host/reference_host.h"
#include "tests/module/effect_fixture.h"

namespace {

namespace kt = kestrivox::testing;
using kestrivox::host::ProbeCounts;
using kestrivox::host::ProbeScope;

class Construction : public kt::EffectTest {};

TEST_F(Construction, AsksFrameSizeThenSampleRateAndNothingElse) {
    EXPECT_TRUE(kt::LogIs(host().log(), {{MsgGetSetting, 0, 1}, {MsgGetSetting, 1, 1}}));
    EXPECT_TRUE(host().problems().empty());
}

TEST_F(Construction, Defaults) {
    EXPECT_EQ(host().GetPropertyInt(kt::PropMicCount), 4);
    EXPECT_EQ(host().GetPropertyDouble(kt::PropDirection), 0.0);
    EXPECT_EQ(host().GetPropertyByte(kt::PropLayout), 0);
    EXPECT_EQ(host().GetPropertyDouble(kt::PropSpacing), 0.01);
    EXPECT_EQ(host().GetPropertyDouble(kt::PropAliasDistance), 687.4 / 48000.0);
    EXPECT_EQ(host().GetPropertyInt(kt::PropMotionSpeed), 0);
    // Parallel layout with 4 microphones: 4 microphone pins and the direction pin.
    EXPECT_EQ(host().outputPins().size(), 5u);
    EXPECT_EQ(host().micCount(), 4);
}

TEST_F(Construction, BaseFields) {
    QZEffect& e = effect();
    EXPECT_EQ(e.hostCallback, &kestrivox::host::ReferenceHost::Callback);
    EXPECT_EQ(e.hostFlag, 0);
    EXPECT_EQ(e.hostParam1, 0);
    EXPECT_EQ(e.hostWordA, 0);
    EXPECT_EQ(e.hostWordB, 0);
    EXPECT_EQ(e.hostParam2, 0);
    EXPECT_EQ(e.hostWordC, 2);
}

TEST_F(Construction, LoadParametersAreStored) {
    kestrivox::host::ReferenceHost other;
    std::string error;
    ASSERT_TRUE(other.Load(module(), error, 17, -3)) << error;
    EXPECT_EQ(other.effect()->hostParam1, 17);
    EXPECT_EQ(other.effect()->hostParam2, -3);
}

// The alias distance is 687.4 / rate, and 0 for a host that reports rate 0.
TEST_F(Construction, AliasDistanceFollowsTheReportedRate) {
    for (int32_t rate : {48000, 44100, 96000, 8000, 1, 0, -48000}) {
        kestrivox::host::ReferenceHost other;
        other.SetInitialSampleRate(rate);
        std::string error;
        ASSERT_TRUE(other.Load(module(), error)) << error;
        const double want = rate == 0 ? 0.0 : 687.4 / rate;
        EXPECT_EQ(other.GetPropertyDouble(kt::PropAliasDistance), want) << "rate " << rate;
    }
}

// Answers message 11 with a frame size of 1024 and a rate of 48 kHz, outside any host.
int32_t PlainHost(QZEffect*, int32_t code, int32_t a, intptr_t) {
    if (code == MsgGetSetting) return a == SettingFrameSize ? 1024 : 48000;
    return 0;
}

ProbeCounts LoadAndUnload(kestrivox::host::ModuleLibrary& module, uint64_t failAt, bool& loaded) {
    ProbeScope scope;
    scope.FailAllocation(failAt);
    QZEffect* effect = module.loadEffect()(PlainHost, 0, 0);
    loaded = effect != nullptr;
    module.unloadEffect()(effect);
    return scope.counts();
}

TEST_F(Construction, LoadUnloadLoopLeaksNothing) {
    KESTRIVOX_REQUIRE_PROBE();
    ProbeScope scope;
    for (int i = 0; i < 25; ++i) {
        QZEffect* effect = module().loadEffect()(PlainHost, i, i);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(module().unloadEffect()(effect), 1);
    }
    const ProbeCounts c = scope.counts();
    EXPECT_GT(c.allocations, 0u);
    EXPECT_EQ(c.allocations, c.frees) << "allocations and frees of 25 load/unload cycles differ";
    EXPECT_EQ(c.locks, 0u);
}

// Every allocation of construction in turn fails: LoadEffect returns null and
// releases everything it made.
TEST_F(Construction, AnyFailedAllocationGivesNullAndLeaksNothing) {
    KESTRIVOX_REQUIRE_PROBE();
    bool loaded = false;
    const ProbeCounts normal = LoadAndUnload(module(), 0, loaded);
    ASSERT_TRUE(loaded);
    // Object, spec, work buffer, two pointer arrays, 4 filters and 4 blocks at least.
    ASSERT_GE(normal.allocations, 13u);
    for (uint64_t k = 1; k <= normal.allocations; ++k) {
        const ProbeCounts c = LoadAndUnload(module(), k, loaded);
        EXPECT_FALSE(loaded) << "allocation " << k << " of " << normal.allocations
                             << " failed, yet an effect came back";
        EXPECT_EQ(c.injectedFailures, 1u) << "allocation " << k;
        EXPECT_EQ(c.allocations - c.injectedFailures, c.frees) << "leak after failing allocation " << k;
    }
}

}  // namespace
