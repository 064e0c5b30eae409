// Inside the loaded effect: the buffers the audio path streams through
// together (the time buffer's halves, the input spectrum, the product buffer,
// every microphone's filter and output block) sit at one offset within a
// 4096-byte page, so no copy or product between two of them runs into 4K
// aliasing, whatever the microphone count and layout and after the
// per-microphone buffers are re-made.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "module/plugin.h"
#include "tests/module/effect_fixture.h"

namespace {

namespace kt = kestrivox::testing;
using kestrivox::module::PlugIn;

// (dst - src) modulo 4096.
uintptr_t PageDistance(const void* dst, const void* src) {
    return (reinterpret_cast<uintptr_t>(dst) - reinterpret_cast<uintptr_t>(src)) & 4095u;
}

// The effect's class has its type information inside the module, which the
// test does not link; the sanitizer's dynamic-type check of a look through a
// PlugIn pointer would need it, so that check is off where the test looks.
#define KESTRIVOX_LOOKS_INSIDE_THE_EFFECT __attribute__((no_sanitize("vptr")))

// Every pair the audio path streams through, by name, with its distance;
// success when all are multiples of 4096.
KESTRIVOX_LOOKS_INSIDE_THE_EFFECT ::testing::AssertionResult SharePageOffset(const PlugIn& effect) {
    std::ostringstream bad;
    auto check = [&](const std::string& what, const void* dst, const void* src) {
        const uintptr_t d = PageDistance(dst, src);
        if (d != 0) bad << "  " << what << ": distance " << d << " mod 4096\n";
    };
    check("shift: time buffer, second half -> first", effect.timeBuffer, effect.timeBuffer + 1024);
    check("spectrum: time buffer -> input spectrum", effect.inputSpectrum, effect.timeBuffer);
    check("product: input spectrum -> product buffer", effect.productBuffer, effect.inputSpectrum);
    for (int32_t m = 0; m < effect.micCount; ++m) {
        const std::string mic = " (mic " + std::to_string(m) + ")";
        check("product: filter -> product buffer" + mic, effect.productBuffer, effect.micFilters[m]);
        check("keep: product, second half -> mic block" + mic, effect.micBlocks[m], effect.productBuffer + 1024);
    }
    if (bad.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pairs off the shared page offset:\n" << bad.str();
}

class BufferPlacement : public kt::EffectTest {
protected:
    KESTRIVOX_LOOKS_INSIDE_THE_EFFECT const PlugIn& plugIn() { return static_cast<const PlugIn&>(effect()); }
};

TEST_F(BufferPlacement, EveryStreamedPairSharesOnePageOffset) {
    EXPECT_TRUE(SharePageOffset(plugIn())) << "at construction";
    for (const int32_t mics : {1, 4, 7, 64, 500, 3}) {
        for (const uint8_t serial : {uint8_t{0}, uint8_t{1}}) {
            SCOPED_TRACE(std::to_string(mics) + " microphones, " + (serial ? "Serial" : "Parallel"));
            host().SetPropertyInt(kt::PropMicCount, mics);
            host().SetPropertyByte(kt::PropLayout, serial);
            host().PreparePins();
            ASSERT_EQ(plugIn().micCount, mics);
            EXPECT_TRUE(SharePageOffset(plugIn()));
        }
    }
}

}  // namespace
