// The LV2 plug-in against the reference host it is built on, in one process:
// run(1024) of the plug-in (loaded with dlopen from the bundle, as lilv loads
// it: 32-bit ports, the conversion to and from the effect's doubles) against
// Process of one 1024-sample block in the reference host with the module
// alone, at 8 and 64 microphones, 30 degrees, 1 cm. The ratio is what the
// adapter adds.
//
//   lv2_vs_host [--quick] [Google Benchmark flags]
//
// 7 repetitions of at least 0.1 s, interleaved at random; the table takes the
// fastest of each. --quick (or KESTRIVOX_BENCH_QUICK=1): 3 of 10 ms.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <lv2/core/lv2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_command_line.h"
#include "bench/fastest_runs.h"
#include "host/module_library.h"
#include "host/reference_host.h"
#include "lv2/effect_panel.h"
#include "lv2/ports.h"

namespace {

using kestrivox::host::ModuleLibrary;
using kestrivox::host::ReferenceHost;
namespace lv2 = kestrivox::lv2;

constexpr int kBlock = 1024;
const std::vector<int> kMicCounts = {8, 64};
constexpr float kSpacing = 0.01f;
constexpr float kDirectionDeg = 30.0f;
const std::string kBundle = KESTRIVOX_LV2_BUNDLE_DIR "/";

// The generator is seeded afresh in each call, so both sessions process the same samples and the
// ratio does not depend on the data.
std::vector<float> Noise(size_t count) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(count);
    for (float& v : x) v = dist(rng);
    return x;
}

// ---- the plug-in, as an LV2 host runs it ------------------------------------------

struct PluginSession {
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    // Storage behind the six control ports. The plug-in is handed the addresses of these members,
    // so the session must stay in place while the handle is in use.
    float direction = kDirectionDeg, spacing = kSpacing, sweep = 0.0f, current = 0.0f, alias = 0.0f, latency = 0.0f;
    std::vector<float> input = Noise(kBlock);
    std::vector<std::vector<float>> mics;

    // Each failure returns early and leaves handle null, which is what BenchPlugin tests before it
    // runs anything.
    explicit PluginSession(int count) {
        void* library = ::dlopen((kBundle + lv2::AdapterFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
        auto entry = library ? reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(::dlsym(library, "lv2_descriptor"))
                             : nullptr;
        // An LV2 library lists its plug-ins by index and ends the list with null. The URI is built
        // from the microphone count, so 8 and 64 select different descriptors.
        for (uint32_t i = 0; entry != nullptr && entry(i) != nullptr; ++i)
            if (lv2::PluginUri(count) == entry(i)->URI) descriptor = entry(i);
        if (descriptor == nullptr) return;
        // LV2 expects a null-terminated feature array, so offering no features still takes an
        // array holding one null.
        const LV2_Feature* none[] = {nullptr};
        handle = descriptor->instantiate(descriptor, 48000.0, kBundle.c_str(), none);
        if (handle == nullptr) return;
        // All rows get their final size before their addresses are connected; resizing one later
        // would leave its port pointing at freed memory.
        mics.assign(static_cast<size_t>(count), std::vector<float>(kBlock));
        float* controls[] = {&direction, &spacing, &sweep, &current, &alias, &latency};
        // The position in controls is the port index, so the array order must match the plug-in's
        // ports 0 to 5.
        for (uint32_t port = 0; port < 6; ++port) descriptor->connect_port(handle, port, controls[port]);
        descriptor->connect_port(handle, lv2::PortInput, input.data());
        for (int m = 0; m < count; ++m)
            descriptor->connect_port(handle, lv2::PortFirstMic + static_cast<uint32_t>(m),
                                     mics[static_cast<size_t>(m)].data());
        // LV2 requires activate before the first run, and by now every port set up here has its
        // buffer.
        descriptor->activate(handle);
    }
    ~PluginSession() {
        if (handle != nullptr) descriptor->cleanup(handle);
    }
};

// ---- the module alone in the reference host ---------------------------------------

struct HostSession {
    // Declared before host because members are destroyed in reverse order: the module's code must
    // outlive the host that calls into it.
    std::unique_ptr<ModuleLibrary> module;
    ReferenceHost host;
    std::vector<double> input;
    bool ok = false;

    // Any early return leaves ok false, and BenchHost then skips the benchmark with an error
    // instead of timing a half-built host.
    explicit HostSession(int count) {
        std::string error;
        module = ModuleLibrary::Open(kBundle + "kestrivox.so", error);
        if (module == nullptr) return;
        host.SetInitialFrameSize(kBlock);
        if (!host.Load(*module, error)) return;
        host.DeclareProperties();
        lv2::EffectPanel panel;
        if (!lv2::FindPanel(host, panel, error)) return;
        host.SetLogging(false);
        host.SetPropertyInt(panel.mics, count);
        // Widening the float constant gives the host the value the 32-bit port carries, about
        // 0.0099999998 and not the double 0.01.
        host.SetPropertyDouble(panel.spacing, static_cast<double>(kSpacing));
        host.SetPropertyDouble(panel.direction, static_cast<double>(kDirectionDeg));
        host.PreparePins();
        for (float v : Noise(kBlock)) input.push_back(v);
        // Timing a host with another microphone count would make the ratio meaningless, so the
        // count is confirmed after the pins are prepared.
        ok = host.micCount() == count;
    }
    // Runs before the members are destroyed, so the host lets go of the effect while the module is
    // still open.
    ~HostSession() { host.Unload(); }
};

// The session is built before the state loop, which keeps loading, instantiation and port
// connection out of the measured time.
void BenchPlugin(benchmark::State& state, int count) {
    PluginSession s(count);
    if (s.handle == nullptr) {
        state.SkipWithError("the plug-in did not instantiate");
        return;
    }
    for (auto _ : state) {
        s.descriptor->run(s.handle, kBlock);
        // Makes the compiler assume that memory is read here, so the writes to the output buffers
        // count as used.
        benchmark::ClobberMemory();
    }
}

void BenchHost(benchmark::State& state, int count) {
    HostSession s(count);
    if (!s.ok) {
        state.SkipWithError("the module did not load");
        return;
    }
    for (auto _ : state) {
        s.host.Process(s.input.data(), kBlock);
        benchmark::ClobberMemory();
    }
}

// Registration and the table lookup both build their key here, for example Lv2Run/mics:8, so a
// change to the format reaches both.
std::string Name(bool plugin, int count) {
    return std::string(plugin ? "Lv2Run" : "HostProcess") + "/mics:" + std::to_string(count);
}

}  // namespace

int main(int argc, char** argv) {
    kestrivox::bench::BenchCommandLine line = kestrivox::bench::ParseBenchCommandLine(argc, argv);
    const bool quick = line.quick;
    line.InterleaveByDefault();
    std::vector<char*>& rest = line.rest;
    // Counted after InterleaveByDefault, so that whatever it changes in rest is seen by
    // Initialize.
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 2;
    ::unsetenv("KESTRIVOX_MODULE");  // both sides load the bundle's module
    for (int count : kMicCounts)
        for (bool plugin : {true, false}) {
            // Both functions have the same signature, so one registration serves either side, with
            // count passed on as the extra argument.
            auto* b =
                benchmark::RegisterBenchmark(Name(plugin, count).c_str(), plugin ? BenchPlugin : BenchHost, count);
            b->Unit(benchmark::kNanosecond)->Repetitions(quick ? 3 : 7)->MinTime(quick ? 0.01 : 0.1);
        }
    kestrivox::bench::FastestRunReporter runs;
    benchmark::RunSpecifiedBenchmarks(&runs);

    std::printf(
        "\nLV2 run(1024) against the module's Process in the reference host (ratio = LV2 / host; "
        "x real time at 48 kHz, one core)\n");
    std::printf("%5s | %11s %11s %6s | %10s %10s\n", "mics", "LV2 run", "host", "ratio", "LV2 x RT", "host x RT");
    // The time one block lasts when played: 1e9 * 1024 / 48000 is about 21.33 ms in ns. A run of
    // 100 us therefore shows as 213.3x real time.
    const double period = 1e9 * kBlock / 48000.0;
    for (int count : kMicCounts) {
        const kestrivox::bench::FastestRun* plugin = runs.Finished(Name(true, count));
        const kestrivox::bench::FastestRun* host = runs.Finished(Name(false, count));
        // A ratio needs both sides, so a count with either result absent gets no row.
        if (plugin == nullptr || host == nullptr) continue;
        std::printf("%5d | %8.2f us %8.2f us %6.2f | %9.1fx %9.1fx\n", count, plugin->ns / 1e3, host->ns / 1e3,
                    plugin->ns / host->ns, period / plugin->ns, period / host->ns);
    }
    benchmark::Shutdown();
    return 0;
}
