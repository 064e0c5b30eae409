// Helpers for the effect tests: the loaded-module fixture with stream
// helpers, message-sequence matching and the pin records the effect declares.
#ifndef KESTRIVOX_TESTS_MODULE_EFFECT_FIXTURE_H
#define KESTRIVOX_TESTS_MODULE_EFFECT_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "host/allocation_probe.h"
#include "host/message_log.h"
#include "host/reference_host.h"
#include "module/host/qz_effect.h"
#include "tests/common/loaded_module.h"

namespace kestrivox::testing {

// Property indices of the effect.
inline constexpr int32_t PropMicCount = 0;
inline constexpr int32_t PropDirection = 1;
inline constexpr int32_t PropLayout = 2;
inline constexpr int32_t PropSpacing = 3;
inline constexpr int32_t PropAliasDistance = 4;
inline constexpr int32_t PropMotionSpeed = 5;

#define KESTRIVOX_REQUIRE_PROBE()                                                     \
    do {                                                                              \
        if (!::kestrivox::host::ProbeCountsHere())                                    \
            GTEST_SKIP() << "the allocation probe does not see the heap in this run"; \
    } while (0)

// A message as a test expects it: code, a, and b when b is a number.
struct Expected {
    int32_t code;
    int32_t a;
    intptr_t b = 0;
    bool checkB = true;  // false for messages whose b is a record address
};

inline Expected WithRecord(int32_t code, int32_t a) { return Expected{code, a, 0, false}; }

inline std::string Describe(const host::MessageLog& log) {
    std::ostringstream out;
    for (const host::LoggedMessage& m : log) {
        out << "  " << m.code << " (" << m.a << ", " << m.b << ")";
        if (m.pin) {
            out << " pin{" << m.pin->pinType << ", " << int(m.pin->isSampled) << ", " << m.pin->valueCount << ", "
                << m.pin->valueCount2 << "}";
        }
        out << "\n";
    }
    return out.str();
}

// Asserts that `log` is exactly `want`, message by message.
inline ::testing::AssertionResult LogIs(const host::MessageLog& log, const std::vector<Expected>& want) {
    bool same = log.size() == want.size();
    for (std::size_t i = 0; same && i < want.size(); ++i) {
        const host::LoggedMessage& m = log[i];
        same = m.code == want[i].code && m.a == want[i].a && (!want[i].checkB || m.b == want[i].b);
    }
    if (same) {
        return ::testing::AssertionSuccess();
    }
    std::ostringstream out;
    out << "message log differs; got " << log.size() << " messages:\n"
        << Describe(log) << "want " << want.size() << ":\n";
    for (const Expected& e : want) {
        out << "  " << e.code << " (" << e.a << ", " << (e.checkB ? std::to_string(e.b) : std::string("record"))
            << ")\n";
    }
    return ::testing::AssertionFailure() << out.str();
}

// The four fields the effect writes in a pin record.
struct PinFields {
    int32_t type;
    uint8_t sampled;
    int32_t count;
    bool operator==(const PinFields&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const PinFields& p) {
    return out << "{" << p.type << ", " << int(p.sampled) << ", " << p.count << "}";
}
inline PinFields FieldsOf(const PinInfo& info) { return PinFields{info.pinType, info.isSampled, info.valueCount}; }
inline PinFields FrameRecord(int32_t frames) { return PinFields{PinTypeFrame, 1, frames}; }
inline PinFields SerialRecord(int32_t mics, int32_t frames) { return PinFields{PinTypeSerialBlock, 1, mics * frames}; }
inline PinFields DirectionRecord() { return PinFields{PinTypeValue, 0, 1}; }

// A record the effect built: its own fields as given, the two counts equal,
// and every other byte zero.
inline ::testing::AssertionResult IsBuiltRecord(const PinInfo& info, const PinFields& want) {
    if (FieldsOf(info) != want || info.valueCount2 != info.valueCount) {
        return ::testing::AssertionFailure()
               << "record " << FieldsOf(info) << " count2 " << info.valueCount2 << ", want " << want;
    }
    bool zero = info.hostWord == 0 && info.zero1[0] == 0 && info.zero1[1] == 0 && info.zero1[2] == 0;
    for (uint8_t b : info.zero2) zero = zero && b == 0;
    if (!zero) {
        return ::testing::AssertionFailure() << "record " << want << " has non-zero padding";
    }
    return ::testing::AssertionSuccess();
}

// The loaded effect with helpers for streams of frames.
class EffectTest : public LoadedModuleTest {
protected:
    QZEffect& effect() { return *host().effect(); }

    // Runs `input` through the effect in frames of the given lengths (cycled
    // until the input is used up) and returns each microphone's output stream.
    std::vector<std::vector<double>> RunStream(const std::vector<double>& input, const std::vector<int32_t>& frames,
                                               int32_t mics) {
        std::vector<std::vector<double>> out(static_cast<std::size_t>(mics));
        std::size_t pos = 0;
        for (std::size_t call = 0; pos < input.size(); ++call) {
            int32_t n = frames[call % frames.size()];
            if (pos + static_cast<std::size_t>(n) > input.size()) n = static_cast<int32_t>(input.size() - pos);
            EXPECT_EQ(host().Process(input.data() + pos, n), 1);
            for (int32_t m = 0; m < mics; ++m) {
                std::span<const double> o = host().MicOutput(m);
                EXPECT_GE(o.size(), static_cast<std::size_t>(n)) << "mic " << m;
                out[static_cast<std::size_t>(m)].insert(out[static_cast<std::size_t>(m)].end(), o.begin(),
                                                        o.begin() + std::min<std::ptrdiff_t>(n, o.size()));
            }
            pos += static_cast<std::size_t>(n);
        }
        return out;
    }
};

// `got` equals `input` delayed by `delay` samples (zeros before), within `tolerance`.
inline ::testing::AssertionResult IsDelayedCopy(const std::vector<double>& got, const std::vector<double>& input,
                                                int64_t delay, double tolerance) {
    double worst = 0.0;
    std::size_t worstAt = 0;
    for (std::size_t n = 0; n < got.size(); ++n) {
        const int64_t src = static_cast<int64_t>(n) - delay;
        const double want =
            src >= 0 && src < static_cast<int64_t>(input.size()) ? input[static_cast<std::size_t>(src)] : 0.0;
        const double err = std::fabs(got[n] - want);
        if (!(err <= worst)) {
            worst = err;
            worstAt = n;
        }
    }
    if (worst <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "not the input delayed by " << delay << ": max error " << worst
                                         << " at sample " << worstAt;
}

}  // namespace kestrivox::testing

#endif  // KESTRIVOX_TESTS_MODULE_EFFECT_FIXTURE_H
