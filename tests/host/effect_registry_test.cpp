// The effect-to-host map behind every host's message function: lock-free lookups in the slots, an
// overflow past them, and a deregistration that cannot drop another host's entry.
#include "host/effect_registry.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/allocation_probe.h"
#include "tests/common/probe_support.h"

namespace kestrivox::host {
namespace {

// Distinct addresses to stand for effects; the registry never dereferences them.
const QZEffect* Fake(std::vector<char>& storage, std::size_t i) {
    return reinterpret_cast<const QZEffect*>(storage.data() + i);
}

TEST(EffectRegistry, FindsEachHostAndForgetsOnlyItsOwn) {
    std::vector<char> effects(4);
    int hostA = 0, hostB = 0;
    RegisterEffect(Fake(effects, 0), &hostA);
    RegisterEffect(Fake(effects, 1), &hostB);
    EXPECT_EQ(FindEffectHost(Fake(effects, 0)), &hostA);
    EXPECT_EQ(FindEffectHost(Fake(effects, 1)), &hostB);
    EXPECT_EQ(FindEffectHost(Fake(effects, 2)), nullptr);
    RegisterEffect(Fake(effects, 0), &hostB);  // taken over by another host
    DeregisterEffect(Fake(effects, 0), &hostA);
    EXPECT_EQ(FindEffectHost(Fake(effects, 0)), &hostB) << "the old host must not remove the new one's entry";
    DeregisterEffect(Fake(effects, 0), &hostB);
    DeregisterEffect(Fake(effects, 1), &hostB);
    EXPECT_EQ(FindEffectHost(Fake(effects, 0)), nullptr);
    EXPECT_EQ(FindEffectHost(Fake(effects, 1)), nullptr);
}

TEST(EffectRegistry, MoreEffectsThanSlotsStillFindTheirHosts) {
    constexpr std::size_t count = 1500;  // past the fixed slots
    std::vector<char> effects(count);
    std::vector<int> hosts(count);
    for (std::size_t i = 0; i < count; ++i) RegisterEffect(Fake(effects, i), &hosts[i]);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(FindEffectHost(Fake(effects, i)), &hosts[i]) << i;
    for (std::size_t i = 0; i < count; ++i) DeregisterEffect(Fake(effects, i), &hosts[i]);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(FindEffectHost(Fake(effects, i)), nullptr) << i;
}

TEST(EffectRegistry, LookupInTheSlotsTakesNoLockAndAllocatesNothing) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    std::vector<char> effects(2);
    int host = 0;
    RegisterEffect(Fake(effects, 0), &host);
    ProbeScope scope;
    void* found = FindEffectHost(Fake(effects, 0));
    void* missing = FindEffectHost(Fake(effects, 1));
    ProbeCounts counts = scope.counts();
    DeregisterEffect(Fake(effects, 0), &host);
    EXPECT_EQ(found, &host);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.locks, 0u);
}

}  // namespace
}  // namespace kestrivox::host
