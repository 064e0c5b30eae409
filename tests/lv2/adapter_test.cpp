// The plug-in binary loaded as an LV2 host loads it (dlopen, lv2_descriptor)
// and held to LV2's real-time rules: run() with any count, 0 included,
// allocates nothing and takes no lock, control changes reach the samples of
// the same run, and nothing a host hands over crashes it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/allocation_probe.h"
#include "host/effect_facts.h"
#include "lv2/ports.h"
#include "tests/common/probe_support.h"

namespace kestrivox::testing {
namespace {

constexpr double Rate = 48000.0;
const std::string BundleDir = KESTRIVOX_LV2_BUNDLE_DIR;
// At 30 degrees the sine is one half, so a spacing of 2c/Rate gives Rate * 0.5 * (2c/Rate) / c = 1
// sample between neighbours. Microphone i is then the input shifted by a whole i samples, with no
// interpolation to allow for.
const float OneSampleSpacing = static_cast<float>(2 * host::SpeedOfSound / Rate);

using DescriptorFn = const LV2_Descriptor* (*)(uint32_t);

// The adapter library, opened once per test binary.
DescriptorFn Descriptors() {
    // The static initialiser runs once, on first use. The handle is never closed, so the
    // descriptors and the code they point to stay valid for the whole test run. The variable has
    // to be unset before the adapter loads. A failed load or lookup gives null, which the first
    // test reports with dlerror().
    static DescriptorFn entry = [] {
        ::unsetenv("KESTRIVOX_MODULE");  // the module beside the adapter, as in an installed bundle
        // RTLD_NOW resolves every symbol at load, so an undefined one fails here rather than in
        // the middle of a run() call. RTLD_LOCAL keeps the adapter's symbols out of later lookups
        // by other libraries.
        void* handle = ::dlopen((BundleDir + "/" + lv2::AdapterFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
        return handle != nullptr ? reinterpret_cast<DescriptorFn>(::dlsym(handle, "lv2_descriptor")) : nullptr;
    }();
    return entry;
}

const LV2_Descriptor* DescriptorFor(int32_t mics) {
    // Indices are tried from 0 until the adapter returns null, so the search ends only because an
    // index past the last array size gives null. A size without a descriptor also ends in null.
    for (uint32_t i = 0; const LV2_Descriptor* d = Descriptors()(i); ++i)
        if (lv2::PluginUri(mics) == d->URI) return d;
    return nullptr;
}

// A test signal: deterministic noise, band-limited enough that a copy one
// sample off shows everywhere.
std::vector<float> Noise(std::size_t n) {
    std::vector<float> x(n);
    uint32_t state = 12345;
    for (float& v : x) {
        // Unsigned arithmetic wraps modulo 2^32, so the fixed seed gives the same sequence on
        // every call and platform.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 2^24 - 1, are shifted to -2^23 to 2^23 - 1 and divided by 2^24,
        // which gives values from -0.5 to just below 0.5. Each fits a float's 24-bit significand,
        // so nothing is rounded.
        v = static_cast<float>(static_cast<int32_t>(state >> 8) - (1 << 23)) / static_cast<float>(1 << 24);
    }
    return x;
}

// One instance with every port connected to buffers of this fixture.
class Instance {
public:
    // If no descriptor matches or instantiate refuses, handle_ stays null and the constructor
    // stops early, so a test must check ok() before it calls anything else. Buffers get their
    // final size before their addresses are handed over, because the plug-in keeps the pointers
    // and a later resize would leave them dangling.
    Instance(int32_t mics, uint32_t capacity, double rate = Rate) : mics_(mics), capacity_(capacity) {
        descriptor_ = DescriptorFor(mics);
        if (descriptor_ == nullptr) return;
        // LV2 ends the feature list with a null pointer, so this is an empty list rather than a
        // missing one.
        const LV2_Feature* none[] = {nullptr};
        handle_ = descriptor_->instantiate(descriptor_, rate, (BundleDir + "/").c_str(), none);
        if (handle_ == nullptr) return;
        input.assign(capacity, 0.0f);
        // The fill value -7 lies far outside the test signal, so a sample that run() never wrote
        // can be told from silence.
        mic.assign(static_cast<std::size_t>(mics), std::vector<float>(capacity, -7.0f));
        descriptor_->connect_port(handle_, lv2::PortDirection, &direction);
        descriptor_->connect_port(handle_, lv2::PortSpacing, &spacing);
        descriptor_->connect_port(handle_, lv2::PortSweep, &sweep);
        descriptor_->connect_port(handle_, lv2::PortCurrentDirection, &currentDirection);
        descriptor_->connect_port(handle_, lv2::PortAliasDistance, &aliasDistance);
        descriptor_->connect_port(handle_, lv2::PortLatency, &latency);
        descriptor_->connect_port(handle_, lv2::PortInput, input.data());
        // Microphone ports are numbered consecutively from PortFirstMic, one audio buffer each.
        for (int32_t i = 0; i < mics; ++i)
            descriptor_->connect_port(handle_, lv2::PortFirstMic + static_cast<uint32_t>(i),
                                      mic[static_cast<std::size_t>(i)].data());
        descriptor_->activate(handle_);
    }
    // LV2 wants deactivate before cleanup on an activated instance. An instance that was refused
    // has nothing to release.
    ~Instance() {
        if (handle_ == nullptr) return;
        descriptor_->deactivate(handle_);
        descriptor_->cleanup(handle_);
    }
    // The plug-in holds the addresses of this object's members and buffers, and the destructor
    // releases the handle, so a copy would share ports and clean up twice.
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool ok() const { return handle_ != nullptr; }
    // The count must not exceed the capacity given to the constructor, since the connected buffers
    // are no longer than that.
    void Run(uint32_t frames) { descriptor_->run(handle_, frames); }
    void Activate() { descriptor_->activate(handle_); }
    // After this call the plug-in no longer reads `input`, so Fill and Stream, which write there,
    // have no effect on what it hears.
    void ConnectInput(float* data) { descriptor_->connect_port(handle_, lv2::PortInput, data); }
    // Copies into the connected input buffer (which must stay where it is).
    void Fill(const std::vector<float>& samples) { std::copy(samples.begin(), samples.end(), input.begin()); }

    // Streams `signal` through run() in pieces of the given sizes (cycled) and
    // returns what each microphone wrote.
    std::vector<std::vector<float>> Stream(const std::vector<float>& signal, const std::vector<uint32_t>& pieces) {
        std::vector<std::vector<float>> out(static_cast<std::size_t>(mics_));
        std::size_t done = 0;
        // A piece of 0 calls run() without moving forward, so at least one size in the list must
        // be positive or the loop never ends.
        for (std::size_t k = 0; done < signal.size(); ++k) {
            // The last piece is cut to what is left. With {5000, 0, 3} and 20000 samples, three
            // rounds reach 15009 and the next 5000 becomes 4991.
            uint32_t n = std::min<uint32_t>(pieces[k % pieces.size()], static_cast<uint32_t>(signal.size() - done));
            n = std::min(n, capacity_);
            std::copy(signal.begin() + static_cast<std::ptrdiff_t>(done),
                      signal.begin() + static_cast<std::ptrdiff_t>(done + n), input.begin());
            Run(n);
            // Each run writes from the start of the same buffers, so the outputs must be saved
            // before the next piece overwrites them.
            for (int32_t i = 0; i < mics_; ++i)
                out[static_cast<std::size_t>(i)].insert(out[static_cast<std::size_t>(i)].end(),
                                                        mic[static_cast<std::size_t>(i)].begin(),
                                                        mic[static_cast<std::size_t>(i)].begin() + n);
            done += n;
        }
        return out;
    }

    float direction = 0.0f, spacing = 0.01f, sweep = 0.0f;
    // The outputs start at -1, so a port that the plug-in never writes does not pass for a
    // plausible reading.
    float currentDirection = -1.0f, aliasDistance = -1.0f, latency = -1.0f;
    std::vector<float> input;
    std::vector<std::vector<float>> mic;

private:
    int32_t mics_;
    uint32_t capacity_;
    const LV2_Descriptor* descriptor_ = nullptr;
    LV2_Handle handle_ = nullptr;
};

// Largest difference between `got` and `signal` delayed by `delay` samples.
double DelayedCopyError(const std::vector<float>& got, const std::vector<float>& signal, int64_t delay) {
    double worst = 0.0;
    for (std::size_t n = 0; n < got.size(); ++n) {
        // For a delay of 3, got[0] to got[2] must be silent and got[3] must equal signal[0].
        // Samples before the start of the signal count as zero, so early output is an error too.
        int64_t source = static_cast<int64_t>(n) - delay;
        double want = source >= 0 ? signal[static_cast<std::size_t>(source)] : 0.0;
        worst = std::max(worst, std::fabs(static_cast<double>(got[n]) - want));
    }
    return worst;
}

TEST(Lv2Adapter, OneDescriptorPerArraySizeAndNothingBeyond) {
    ASSERT_NE(Descriptors(), nullptr) << dlerror();
    for (std::size_t i = 0; i < lv2::ArraySizes.size(); ++i) {
        const LV2_Descriptor* d = Descriptors()(static_cast<uint32_t>(i));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::string(d->URI), lv2::PluginUri(lv2::ArraySizes[i]));
        // An extension that the adapter does not offer must be answered with null, which is how a
        // host learns that it is absent.
        EXPECT_EQ(d->extension_data("http://lv2plug.in/ns/ext/state#interface"), nullptr);
    }
    EXPECT_EQ(Descriptors()(static_cast<uint32_t>(lv2::ArraySizes.size())), nullptr);
    // The largest index would turn into -1 if it were handled as a signed number, and must still
    // be refused.
    EXPECT_EQ(Descriptors()(UINT32_MAX), nullptr);
}

TEST(Lv2Adapter, ThePluginBinaryExportsOnlyLv2Descriptor) {
    const std::string command = "nm -D --defined-only '" + BundleDir + "/" + lv2::AdapterFileName + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << command;
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        // Each field width is one less than its array, which leaves room for the terminating zero.
        char address[128], type[8], name[512];  // "<address> <type> <name>[@version]"
        if (std::sscanf(line, "%127s %7s %511s", address, type, name) == 3) {
            std::string n = name;
            // Without an '@' find returns npos, and substr then keeps the whole name.
            names.insert(n.substr(0, n.find('@')));
        }
    }
    // The exit status separates a failed nm, which would also leave the set empty, from a library
    // that exports nothing.
    ASSERT_EQ(pclose(pipe), 0) << command << " failed";
    EXPECT_EQ(names, std::set<std::string>{"lv2_descriptor"});
}

// Counts that break block code, each applied before any sample moves: the
// controls set before the first run shape the very first block.
TEST(Lv2Adapter, AnyRunCountGivesTheSameExactDelayedCopies) {
    const std::vector<float> signal = Noise(20000);
    // The counts include single samples, zeros between other runs, both neighbours of 1024, and
    // 8192, the full capacity. Each schedule gets a new instance, so no stream carries over.
    const std::vector<std::vector<uint32_t>> schedules = {
        {1}, {0, 7, 0, 1023, 1024, 1025}, {4096}, {5000, 0, 3}, {8192}, {2, 3000, 1}};
    for (const std::vector<uint32_t>& pieces : schedules) {
        Instance plugin(8, 8192);
        ASSERT_TRUE(plugin.ok());
        plugin.direction = 30.0f;
        plugin.spacing = OneSampleSpacing;
        std::vector<std::vector<float>> out = plugin.Stream(signal, pieces);
        for (int32_t i = 0; i < 8; ++i) {
            double error = DelayedCopyError(out[static_cast<std::size_t>(i)], signal, host::EffectLatency + i);
            EXPECT_LT(error, 2e-6) << "Mic[" << i << "], run counts starting " << pieces[0] << ": off by " << error;
        }
        // With the sweep off the port value comes back unchanged, and 30 is exact in a float, so
        // plain equality is right.
        EXPECT_EQ(plugin.currentDirection, 30.0f);
        EXPECT_EQ(plugin.latency, static_cast<float>(host::EffectLatency));
        EXPECT_FLOAT_EQ(plugin.aliasDistance, static_cast<float>(2 * host::SpeedOfSound / Rate));
    }
}

TEST(Lv2Adapter, RunWithNoSamplesStillAppliesTheControlsAndWritesTheOutputs) {
    Instance plugin(2, 64);
    ASSERT_TRUE(plugin.ok());
    plugin.direction = -45.0f;
    plugin.Run(0);
    EXPECT_EQ(plugin.currentDirection, -45.0f);
    EXPECT_EQ(plugin.latency, static_cast<float>(host::EffectLatency));
    // The fill value from the constructor is still there, although the control outputs above were
    // updated.
    EXPECT_EQ(plugin.mic[0][0], -7.0f) << "no sample is written for a count of 0";
}

TEST(Lv2Adapter, RunAllocatesNothingAndTakesNoLockWhateverTheCountsAndControls) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    Instance plugin(64, 10000);
    ASSERT_TRUE(plugin.ok());
    plugin.Fill(Noise(10000));
    plugin.Run(512);  // the first call may touch what the loader made lazily
    struct Step {
        uint32_t frames;
        float direction, spacing, sweep;
    };
    // The steps change count and controls together: 4096 and one more, values far out of range,
    // and a NaN direction. They share one instance, so each also tests the change from the
    // previous settings.
    const Step steps[] = {{0, 10.0f, 0.05f, 0.0f},     {1, 10.0f, 0.05f, 0.0f},        {4096, -30.0f, 0.05f, 3.0f},
                          {4097, -30.0f, 2.0f, 3.0f},  {9999, 89.0f, 2.0f, 1.0f},      {7, 89.0f, 0.0f, 0.0f},
                          {1024, 500.0f, -3.0f, 9.5f}, {3, std::nanf(""), 1.0f, -1.0f}};
    for (const Step& step : steps) {
        plugin.direction = step.direction;
        plugin.spacing = step.spacing;
        plugin.sweep = step.sweep;
        // The probe opens after the controls are stored, so what it counts begins with the run()
        // call.
        host::ProbeScope scope;
        plugin.Run(step.frames);
        EXPECT_EQ(scope.counts().allocations, 0u) << step.frames << " frames";
        EXPECT_EQ(scope.counts().locks, 0u) << step.frames << " frames";
    }
}

// Hosts run plug-ins on their own audio threads, which may be new to the
// plug-in's code.
TEST(Lv2Adapter, RunOnAFreshThreadAllocatesNothing) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    Instance plugin(8, 1024);
    ASSERT_TRUE(plugin.ok());
    // Both start at 1, so the checks fail if the thread never stores its counts.
    uint64_t allocations = 1, locks = 1;
    std::thread audio([&] {
        // The scope lives on the audio thread, around this instance's very first runs; unlike the
        // test above, there is no warm-up call. The results are copied out and checked only after
        // join().
        host::ProbeScope scope;
        plugin.direction = 20.0f;
        plugin.Run(1024);
        plugin.Run(17);
        allocations = scope.counts().allocations;
        locks = scope.counts().locks;
    });
    audio.join();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks, 0u);
}

TEST(Lv2Adapter, ValuesOutOfRangeAreClampedAndNonFiniteOnesIgnored) {
    Instance plugin(4, 2048);
    ASSERT_TRUE(plugin.ok());
    plugin.Fill(Noise(2048));
    struct Case {
        float direction;
        float expected;  // what the current-direction output then shows
    };
    // The order matters, because all cases run on one instance. NaN and infinity must leave the
    // -90 from the clamped case before them, and the final 12.5 shows that the port still works
    // afterwards.
    const Case cases[] = {{30.0f, 30.0f},
                          {500.0f, 90.0f},
                          {-1e30f, -90.0f},
                          {std::numeric_limits<float>::quiet_NaN(), -90.0f},
                          {std::numeric_limits<float>::infinity(), -90.0f},
                          {12.5f, 12.5f}};
    for (const Case& c : cases) {
        plugin.direction = c.direction;
        // Spacing and sweep stay non-finite in every case, so the finite outputs below also depend
        // on these two being ignored.
        plugin.spacing = std::numeric_limits<float>::quiet_NaN();
        plugin.sweep = std::numeric_limits<float>::infinity();
        plugin.Run(2048);
        EXPECT_EQ(plugin.currentDirection, c.expected) << "direction port " << c.direction;
        for (const std::vector<float>& m : plugin.mic)
            for (float v : m) ASSERT_TRUE(std::isfinite(v)) << "direction port " << c.direction;
    }
}

TEST(Lv2Adapter, TheSweepMovesTheCurrentDirectionAndALaterPortChangeWins) {
    Instance plugin(2, 1024);
    ASSERT_TRUE(plugin.ok());
    plugin.direction = -10.0f;
    plugin.sweep = 3.0f;  // Fast: one degree every 5 blocks
    for (int k = 0; k < 10; ++k) plugin.Run(1024);
    EXPECT_GT(plugin.currentDirection, -10.0f);
    // Ten runs at one degree per five blocks move the source about two degrees, to about -8. The
    // bound leaves one degree of room.
    EXPECT_LE(plugin.currentDirection, -7.0f);
    plugin.direction = 45.0f;
    plugin.sweep = 0.0f;
    plugin.Run(1024);
    EXPECT_EQ(plugin.currentDirection, 45.0f);
}

TEST(Lv2Adapter, AnInputSharedWithAnOutputIsReadBeforeItIsOverwritten) {
    const std::vector<float> signal = Noise(12000);
    Instance plugin(2, 12000);
    ASSERT_TRUE(plugin.ok());
    plugin.direction = 30.0f;
    plugin.spacing = OneSampleSpacing;
    plugin.ConnectInput(plugin.mic[0].data());  // in place, as LV2 allows
    std::vector<std::vector<float>> out(2);
    // The shared buffer holds output after each run, so the next 6000 input samples must be
    // written into it again. The signal length is a multiple of 6000, so both passes are full.
    for (std::size_t done = 0; done < signal.size(); done += 6000) {
        std::copy(signal.begin() + static_cast<std::ptrdiff_t>(done),
                  signal.begin() + static_cast<std::ptrdiff_t>(done + 6000), plugin.mic[0].begin());
        plugin.Run(6000);  // longer than one call into the effect
        for (int i = 0; i < 2; ++i) out[i].insert(out[i].end(), plugin.mic[i].begin(), plugin.mic[i].begin() + 6000);
    }
    // Mic[1] is the telling one: if Mic[0] were written before all of the input had been read,
    // later input would already be output and this copy would be wrong.
    for (int i = 0; i < 2; ++i) {
        double error = DelayedCopyError(out[static_cast<std::size_t>(i)], signal, host::EffectLatency + i);
        EXPECT_LT(error, 2e-6) << "Mic[" << i << "] off by " << error;
    }
}

TEST(Lv2Adapter, ActivateStartsTheStreamAfreshAndKeepsTheSettings) {
    Instance plugin(2, 4096);
    ASSERT_TRUE(plugin.ok());
    plugin.direction = 30.0f;
    plugin.Fill(Noise(4096));
    plugin.Run(4096);
    plugin.Run(1024);
    // By now more than 4096 samples have gone in, so output well past the latency must carry the
    // noise.
    EXPECT_NE(plugin.mic[1][100], 0.0f) << "a running stream";
    plugin.Activate();
    // The input buffer still holds noise, and the latency is longer than these 1024 samples, so
    // anything but zero would be left over from the earlier stream.
    plugin.Run(1024);
    // A fresh stream: the first block's output is silence.
    for (const std::vector<float>& m : plugin.mic)
        for (uint32_t n = 0; n < 1024; ++n) ASSERT_EQ(m[n], 0.0f) << "sample " << n << " after activate";
    EXPECT_EQ(plugin.currentDirection, 30.0f);
}

TEST(Lv2Adapter, InstantiateRefusesWhatItCannotRun) {
    const LV2_Descriptor* d = DescriptorFor(4);
    ASSERT_NE(d, nullptr);
    const LV2_Feature* none[] = {nullptr};
    std::string bundle = BundleDir + "/";
    // Zero, negative, NaN and a rate far beyond any integer type each have to be refused with a
    // null handle, LV2's sign of failure.
    for (double rate : {0.0, -48000.0, std::nan(""), 1e300})
        EXPECT_EQ(d->instantiate(d, rate, bundle.c_str(), none), nullptr) << "rate " << rate;
    EXPECT_EQ(d->instantiate(d, Rate, nullptr, none), nullptr);
    // A bundle without the module beside the adapter.
    std::string empty = KESTRIVOX_TEST_SCRATCH "/bundle-without-module/";
    // The folder is created first, so that the refusal comes from the module missing in it and not
    // from a path that does not exist.
    std::system(("mkdir -p '" + empty + "'").c_str());
    EXPECT_EQ(d->instantiate(d, Rate, empty.c_str(), none), nullptr);
    // Features a host offers are welcome, none is needed.
    LV2_Feature rt = {"http://lv2plug.in/ns/lv2core#hardRTCapable", nullptr};
    const LV2_Feature* some[] = {&rt, nullptr};
    LV2_Handle handle = d->instantiate(d, 44100.0, bundle.c_str(), some);
    ASSERT_NE(handle, nullptr);
    // The instance was never activated, so cleanup follows directly without deactivate.
    d->cleanup(handle);
}

}  // namespace
}  // namespace kestrivox::testing
