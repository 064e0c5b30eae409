// The host half of the C API: opening, properties, processing with a stride, the direction pin,
// reset, and every failure reported as a status with a message, never as a crash or an exception.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capi/kestrivox_host_c.h"
#include "host/module_library.h"
#include "host/reference_host.h"
#include "tests/capi/open_handle.h"
#include "tests/common/loaded_module.h"

namespace {

using kestrivox::testing::ModulePath;

// Used by the CapiOpen tests. Inside a CapiHost test the name finds the Rate inherited from
// OpenHandle instead, also 48000, so the two have to change together.
constexpr int32_t Rate = 48000;

// One open handle on the module under test, closed at the end of the test.
class CapiHost : public kestrivox::testing::OpenHandle {
protected:
    // `frames` of microphone-major output for `input`, rows `stride` apart.
    std::vector<double> Process(const std::vector<double>& input, int64_t stride) {
        // The row count is read from the handle, so the buffer follows the current microphone
        // count. The stride must be at least input.size(), as a shorter one is refused. The -7.0
        // fill marks samples the call left alone. A failed call is reported but does not stop the
        // test, and the buffer is still returned.
        int32_t mics = kestrivox_mic_count(host_);
        std::vector<double> out(static_cast<std::size_t>(mics * stride), -7.0);
        EXPECT_EQ(kestrivox_process(host_, input.data(), static_cast<int32_t>(input.size()), out.data(), stride, mics),
                  KestrivoxOk)
            << kestrivox_last_error();
        return out;
    }
};

TEST_F(CapiHost, DefaultsReadBack) {
    // The starting values differ from the expected defaults, so a getter that reports success
    // without writing is noticed.
    int32_t mics = 0, sweep = -1;
    double direction = -1, spacing = -1, alias = -1;
    uint8_t layout = 9;
    ASSERT_EQ(kestrivox_get_property_int(host_, KestrivoxPropMicCount, &mics), KestrivoxOk);
    ASSERT_EQ(kestrivox_get_property_double(host_, KestrivoxPropDirection, &direction), KestrivoxOk);
    ASSERT_EQ(kestrivox_get_property_byte(host_, KestrivoxPropLayout, &layout), KestrivoxOk);
    ASSERT_EQ(kestrivox_get_property_double(host_, KestrivoxPropSpacing, &spacing), KestrivoxOk);
    ASSERT_EQ(kestrivox_get_property_double(host_, KestrivoxPropAliasDistance, &alias), KestrivoxOk);
    ASSERT_EQ(kestrivox_get_property_int(host_, KestrivoxPropSweep, &sweep), KestrivoxOk);
    EXPECT_EQ(mics, 4);
    EXPECT_EQ(direction, 0.0);
    EXPECT_EQ(layout, 0);
    EXPECT_EQ(spacing, 0.01);
    // Twice 343.7 over the sample rate, about 0.0143 at 48 kHz. The comparison leaves room for a
    // few units of rounding in the last place.
    EXPECT_DOUBLE_EQ(alias, 687.4 / Rate);
    EXPECT_EQ(sweep, 0);
    EXPECT_EQ(kestrivox_mic_count(host_), 4);
    EXPECT_EQ(kestrivox_sample_rate(host_), Rate);
    EXPECT_EQ(kestrivox_frame_size(host_), 1024);
}

// A number out of range is not an error: the setter returns KestrivoxOk and the nearest limit is
// stored, so a direction of 120 reads back as 90.
TEST_F(CapiHost, ClampedValuesReadBackClamped) {
    struct Case {
        int32_t index;
        double asked, stored;
    } cases[] = {{KestrivoxPropDirection, 120.0, 90.0},
                 {KestrivoxPropDirection, -1e300, -90.0},
                 {KestrivoxPropSpacing, -1.0, 0.0},
                 {KestrivoxPropSpacing, 150.0, 100.0}};
    for (const Case& c : cases) {
        ASSERT_EQ(kestrivox_set_property_double(host_, c.index, c.asked), KestrivoxOk);
        double read = 0;
        ASSERT_EQ(kestrivox_get_property_double(host_, c.index, &read), KestrivoxOk);
        EXPECT_EQ(read, c.stored) << "property " << c.index << " set to " << c.asked;
    }
    int32_t mics = 0;
    ASSERT_EQ(kestrivox_set_property_int(host_, KestrivoxPropMicCount, 0), KestrivoxOk);
    ASSERT_EQ(kestrivox_get_property_int(host_, KestrivoxPropMicCount, &mics), KestrivoxOk);
    EXPECT_EQ(mics, 1);
    // The count is already current here although nothing has been processed since it was set.
    EXPECT_EQ(kestrivox_mic_count(host_), 1);
}

// Integer delays of one sample per microphone come out as exact shifted impulses, with each row at
// its stride and nothing written between the rows.
TEST_F(CapiHost, ImpulseLandsAtLatencyPlusDelayInBothLayouts) {
    // At 90 degrees the sine is 1, so this spacing (about 7.16 mm) delays each microphone by one
    // sample more than the one before. With a latency of 1536 the impulse lands at 1536 for
    // microphone 0 and at 1539 for microphone 3, inside the 2048 samples processed.
    ASSERT_EQ(kestrivox_set_property_double(host_, KestrivoxPropSpacing, 343.7 / Rate), KestrivoxOk);
    ASSERT_EQ(kestrivox_set_property_double(host_, KestrivoxPropDirection, 90.0), KestrivoxOk);
    for (uint8_t layout : {uint8_t{0}, uint8_t{1}}) {
        ASSERT_EQ(kestrivox_set_property_byte(host_, KestrivoxPropLayout, layout), KestrivoxOk);
        // The reset starts the second layout on an empty stream, without the first pass's impulse.
        // Spacing and direction are set only once, before the loop, so they have to survive it.
        ASSERT_EQ(kestrivox_reset(host_), KestrivoxOk);
        std::vector<double> input(2048, 0.0);
        input[0] = 1.0;
        // Leaves 52 samples between the end of one row and the start of the next, which must keep
        // the -7.0 fill.
        constexpr int64_t stride = 2100;
        std::vector<double> out = Process(input, stride);
        for (int32_t mic = 0; mic < 4; ++mic) {
            double worst = 0;
            for (int64_t n = 0; n < 2048; ++n) {
                double want = n == kestrivox_latency() + mic ? 1.0 : 0.0;
                worst = std::fmax(worst, std::fabs(out[mic * stride + n] - want));
            }
            // The filtering rounds, so the samples get a tiny tolerance, while the gap below is
            // compared exactly.
            EXPECT_LT(worst, 1e-14) << "layout " << int(layout) << ", microphone " << mic;
            for (int64_t n = 2048; n < stride; ++n) ASSERT_EQ(out[mic * stride + n], -7.0) << "gap written";
        }
    }
}

// The C API adds nothing to the stream: it equals the reference host driving the same module.
TEST_F(CapiHost, SameStreamAsTheReferenceHost) {
    std::string error;
    // Declared before the reference host and therefore destroyed after it, so the host never
    // outlives the module it was loaded from.
    auto module = kestrivox::host::ModuleLibrary::Open(ModulePath(), error);
    ASSERT_NE(module, nullptr) << error;
    kestrivox::host::ReferenceHost reference;
    // The rate is given before Load. Both hosts then get the same spacing and direction before
    // their first frame, as the exact comparison below needs equal settings from the first sample
    // on.
    reference.SetInitialSampleRate(Rate);
    ASSERT_TRUE(reference.Load(*module, error)) << error;
    reference.Reset();
    reference.SetPropertyDouble(KestrivoxPropSpacing, 0.0173);
    reference.SetPropertyDouble(KestrivoxPropDirection, 37.0);
    ASSERT_EQ(kestrivox_set_property_double(host_, KestrivoxPropSpacing, 0.0173), KestrivoxOk);
    ASSERT_EQ(kestrivox_set_property_double(host_, KestrivoxPropDirection, 37.0), KestrivoxOk);
    uint32_t seed = 12345;
    // The lengths change on every call, down to a single sample, so both hosts must carry their
    // stream across frames of different size. Together they make 5102 samples, well past the
    // latency of 1536, so more than the initial silence is compared. The seed runs on from frame
    // to frame.
    for (int32_t frames : {1024, 300, 1, 3000, 777}) {
        std::vector<double> input(static_cast<std::size_t>(frames));
        for (double& v : input) v = static_cast<double>((seed = seed * 1664525u + 1013904223u) >> 8) / (1 << 24) - 0.5;
        // The stride equals the frame length, so the rows are packed and sample n of a microphone
        // sits at mic * frames + n.
        std::vector<double> out = Process(input, frames);
        reference.Process(input.data(), frames);
        for (int32_t mic = 0; mic < 4; ++mic) {
            auto want = reference.MicOutput(mic);
            for (int32_t n = 0; n < frames; ++n)
                ASSERT_EQ(out[static_cast<std::size_t>(mic * frames + n)], want[static_cast<std::size_t>(n)])
                    << "frame of " << frames << ", microphone " << mic << ", sample " << n;
        }
    }
}

TEST_F(CapiHost, DirectionPinIsNanUntilTheFirstProcess) {
    EXPECT_TRUE(std::isnan(kestrivox_direction(host_)));
    ASSERT_EQ(kestrivox_set_property_double(host_, KestrivoxPropDirection, -12.5), KestrivoxOk);
    std::vector<double> input(16, 0.0);
    Process(input, 16);
    EXPECT_EQ(kestrivox_direction(host_), -12.5);
    ASSERT_EQ(kestrivox_set_property_int(host_, KestrivoxPropSweep, 3), KestrivoxOk);
    Process(input, 16);  // the first call after choosing a speed steps at once
    // One step of one degree from the direction set above: -12.5 + 1 = -11.5. Both values are
    // exact in binary, so plain equality works.
    EXPECT_EQ(kestrivox_direction(host_), -11.5);
}

TEST_F(CapiHost, SampleRateAndFrameSizeReachTheEffect) {
    ASSERT_EQ(kestrivox_set_sample_rate(host_, 16000), KestrivoxOk);
    double alias = 0;
    ASSERT_EQ(kestrivox_get_property_double(host_, KestrivoxPropAliasDistance, &alias), KestrivoxOk);
    // The alias distance follows the new rate without a process call in between: 687.4 / 16000 is
    // about 0.043.
    EXPECT_DOUBLE_EQ(alias, 687.4 / 16000);
    // 256 differs both from the 1024 the handle was opened with and from the 100 processed below,
    // so each read shows a real change.
    ASSERT_EQ(kestrivox_set_frame_size(host_, 256), KestrivoxOk);
    EXPECT_EQ(kestrivox_frame_size(host_), 256);
    std::vector<double> input(100, 0.0);
    Process(input, 100);  // another length changes the frame size first
    EXPECT_EQ(kestrivox_frame_size(host_), 100);
}

TEST_F(CapiHost, BadArgumentsAreStatuses) {
    double value = 0;
    // Room for four rows of 16, matching the default of four microphones that the row counts 3 and
    // 5 below miss on either side.
    std::vector<double> buffer(64, 0.0);
    // The calls run while this array is being initialised, in the order written; the loop further
    // down only compares the collected statuses. Some cases depend on the microphone count still
    // being 4.
    struct Case {
        const char* what;
        int32_t status;
    } cases[] = {
        {"unknown property", kestrivox_set_property_int(host_, 6, 1)},
        {"negative property", kestrivox_get_property_double(host_, -1, &value)},
        {"null value", kestrivox_get_property_double(host_, KestrivoxPropSpacing, nullptr)},
        {"negative frames", kestrivox_process(host_, buffer.data(), -1, buffer.data(), 16, 4)},
        {"null input", kestrivox_process(host_, nullptr, 8, buffer.data(), 8, 4)},
        {"null output", kestrivox_process(host_, buffer.data(), 8, nullptr, 8, 4)},
        {"short stride", kestrivox_process(host_, buffer.data(), 16, buffer.data(), 15, 4)},
        {"too few rows", kestrivox_process(host_, buffer.data(), 16, buffer.data(), 16, 3)},
        {"too many rows", kestrivox_process(host_, buffer.data(), 8, buffer.data(), 8, 5)},
        {"negative frame size", kestrivox_set_frame_size(host_, -3)},
        {"null handle", kestrivox_reset(nullptr)},
        {"null handle property", kestrivox_set_property_double(nullptr, KestrivoxPropSpacing, 1.0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, KestrivoxErrArgument) << c.what;
    }
    // Belongs to the last refused call of the table, the property set on a null handle.
    EXPECT_NE(std::string(kestrivox_last_error()), "");
    EXPECT_EQ(kestrivox_mic_count(nullptr), -1);
    EXPECT_TRUE(std::isnan(kestrivox_direction(nullptr)));
    // Closing null must be harmless: when the module is not built, the fixture skips in SetUp and
    // its TearDown still closes a null host_.
    kestrivox_close(nullptr);
}

// Each property is read and written only through the function of its own type: any other is an
// argument error that leaves the value, the effect and the caller's variable as they were.
TEST_F(CapiHost, PropertyOfAnotherTypeIsRefusedAndNothingWritten) {
    enum Type { Int, Double, Byte };
    // Looked up by property number, not by position in the indices list, so the entries must stay
    // in the order of the property numbers.
    const Type held[] = {Int, Double, Byte, Double, Double, Int};
    const int32_t indices[] = {KestrivoxPropMicCount, KestrivoxPropDirection,     KestrivoxPropLayout,
                               KestrivoxPropSpacing,  KestrivoxPropAliasDistance, KestrivoxPropSweep};
    for (int32_t index : indices) {
        SCOPED_TRACE("property " + std::to_string(index));
        // Guard bytes around each one-value slot show any write, of any width.
        struct Slot {
            unsigned char before[16];
            union {
                int32_t i;
                double d;
                uint8_t b;
                unsigned char raw[8];
            } value;
            unsigned char after[16];
        };
        for (Type asked : {Int, Double, Byte}) {
            // Leaves the two wrong types for each property, which makes 12 refused reads and 12
            // refused writes over the six properties.
            if (asked == held[index]) continue;
            Slot slot;
            // Sets all 40 bytes, guards and value alike, to one pattern. The check after the read
            // goes over the whole slot, so it also catches a write to the value itself.
            std::memset(&slot, 0x5C, sizeof slot);
            int32_t status = 0;
            if (asked == Int) status = kestrivox_get_property_int(host_, index, &slot.value.i);
            if (asked == Double) status = kestrivox_get_property_double(host_, index, &slot.value.d);
            if (asked == Byte) status = kestrivox_get_property_byte(host_, index, &slot.value.b);
            EXPECT_EQ(status, KestrivoxErrArgument) << "get as type " << asked;
            // The word tells a type mismatch from other argument errors. It is checked before the
            // setter runs, since that call fails too and may replace the message.
            EXPECT_NE(std::string(kestrivox_last_error()).find("holds"), std::string::npos) << kestrivox_last_error();
            for (std::size_t k = 0; k < sizeof slot; ++k)
                ASSERT_EQ(reinterpret_cast<unsigned char*>(&slot)[k], 0x5C) << "byte " << k << " written";

            // 77 lies within the limits of the count, the direction and the spacing and is none of
            // their defaults, so a write that got through would show in the values read back at
            // the end.
            if (asked == Int) status = kestrivox_set_property_int(host_, index, 77);
            if (asked == Double) status = kestrivox_set_property_double(host_, index, 77.0);
            if (asked == Byte) status = kestrivox_set_property_byte(host_, index, 77);
            EXPECT_EQ(status, KestrivoxErrArgument) << "set as type " << asked;
        }
    }
    // Nothing reached the effect: every setting still has its default.
    int32_t mics = 0, sweep = -1;
    double direction = -1, spacing = -1;
    uint8_t layout = 9;
    ASSERT_EQ(kestrivox_get_property_int(host_, KestrivoxPropMicCount, &mics), KestrivoxOk);
    ASSERT_EQ(kestrivox_get_property_double(host_, KestrivoxPropDirection, &direction), KestrivoxOk);
    ASSERT_EQ(kestrivox_get_property_byte(host_, KestrivoxPropLayout, &layout), KestrivoxOk);
    ASSERT_EQ(kestrivox_get_property_double(host_, KestrivoxPropSpacing, &spacing), KestrivoxOk);
    ASSERT_EQ(kestrivox_get_property_int(host_, KestrivoxPropSweep, &sweep), KestrivoxOk);
    EXPECT_EQ(mics, 4);
    EXPECT_EQ(direction, 0.0);
    EXPECT_EQ(layout, 0);
    EXPECT_EQ(spacing, 0.01);
    EXPECT_EQ(sweep, 0);
}

TEST(CapiOpen, MissingModuleNamesThePath) {
    const char* path = "/nonexistent/folder/kestrivox.so";
    EXPECT_EQ(kestrivox_open(path, Rate, 1024), nullptr);
    std::string message = kestrivox_last_error();
    EXPECT_NE(message.find(path), std::string::npos) << message;
}

// This path exists and can be read but holds plain text, so the refusal comes from the loader and
// not from a missing file.
TEST(CapiOpen, FileThatIsNoLibraryIsRefused) {
    EXPECT_EQ(kestrivox_open("/proc/self/status", Rate, 1024), nullptr);
    EXPECT_NE(std::string(kestrivox_last_error()).find("not a loadable shared library"), std::string::npos)
        << kestrivox_last_error();
}

TEST(CapiOpen, DefaultModulePathFollowsTheEnvironment) {
    char path[4096];
    ASSERT_EQ(setenv("KESTRIVOX_MODULE", "/somewhere/else.so", 1), 0);
    int32_t length = kestrivox_default_module_path(path, sizeof path);
    EXPECT_EQ(std::string(path), "/somewhere/else.so");
    // The length counts the characters without the terminating null: 10 for the folder part and 8
    // for the file name.
    EXPECT_EQ(length, 18);
    // Five bytes hold four characters and the terminator, so the path is cut to "/som" and still
    // ends properly.
    char tiny[5];
    EXPECT_EQ(kestrivox_default_module_path(tiny, sizeof tiny), 18);  // snprintf-like: the full length
    EXPECT_EQ(std::string(tiny), "/som");
    // The variable belongs to the whole process. Left set, it would still name the made-up path in
    // the lookups below and in later tests.
    ASSERT_EQ(unsetenv("KESTRIVOX_MODULE"), 0);
    // Without it, the build tree's module next door (../module/kestrivox.so from the library).
    ASSERT_GT(kestrivox_default_module_path(path, sizeof path), 0);
    EXPECT_NE(std::string(path).find("kestrivox.so"), std::string::npos) << path;
    if (!ModulePath().empty()) {
        // A null path is accepted by open and must lead to a working module. This is only tried
        // when the module was built.
        KestrivoxHost* host = kestrivox_open(nullptr, Rate, 1024);
        EXPECT_NE(host, nullptr) << kestrivox_last_error();
        kestrivox_close(host);
    }
}

// Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
TEST(CapiOpen, VersionIsThePackageVersion) { EXPECT_STREQ(kestrivox_version(), KESTRIVOX_EXPECTED_VERSION); }

}  // namespace
