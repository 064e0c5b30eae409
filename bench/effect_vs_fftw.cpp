// The effect as a host drives it, side by side with the same work written on
// FFTW, in one process:
//   Process   one 1024-sample block at 4, 64 and 500 microphones: the module
//             loaded with dlopen in the reference host, against an
//             overlap-save on FFTW (one r2c, then per microphone a complex
//             product and one c2r, with the same filters);
//   Design    one sweep step at 500 microphones (the direction property set
//             through the host: the effect redesigns every filter) at 48, 96
//             and 192 kHz, against the same design on FFTW with scalar sin/cos,
//             as a share of the 1024-sample block period;
//   Copies    memcpy of one 1024-sample block at source/destination distances
//             modulo 4096, and the effect's own copy of samples at the same distances.
// Then one table per target with our figure, FFTW's and the ratio.
//
//   effect_vs_fftw [--quick] [Google Benchmark flags]
//
// Each benchmark runs 7 repetitions of at least 0.1 s, interleaved at random
// with the others, timed in samples of a few microseconds (one call from 4 us
// up); the tables take the fastest sample of each. --quick (or
// KESTRIVOX_BENCH_QUICK=1): 3 repetitions of 10 ms, for CI. --benchmark_repetitions
// and --benchmark_min_time override these. The program
// reports; it never fails because of a ratio. KESTRIVOX_MODULE names another
// module file to load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "array/block_copy.h"
#include "bench/bench_command_line.h"
#include "bench/fastest_runs.h"
#include "bench/fastest_sample.h"
#include "bench/fftw_array_peer.h"
#include "bench/format_time.h"
#include "host/module_library.h"
#include "host/module_locator.h"
#include "host/reference_host.h"

namespace {

using kestrivox::bench::FastestRun;
using kestrivox::bench::FastestRunReporter;
using kestrivox::bench::FftwArrayPeer;
using kestrivox::bench::FormatNs;
using kestrivox::bench::RunSampled;
using kestrivox::host::ModuleLibrary;
using kestrivox::host::ReferenceHost;

constexpr int kBlock = 1024;
// Property indices of the effect, in the order it declares them.
constexpr int32_t kPropMicCount = 0;
constexpr int32_t kPropDirection = 1;
const std::vector<int> kMicCounts = {4, 64, 500};
const std::vector<int> kRates = {48000, 96000, 192000};
constexpr int kDesignMics = 500;
constexpr double kSpacing = 0.01;       // the effect's default spacing, metres
constexpr double kDirectionDeg = 30.0;  // mic 499 then lags about 350 samples at 48 kHz
constexpr double kPi = 3.141592653589793;

// The hosts' one rule ($KESTRIVOX_MODULE, then the build tree next to this
// program); the module this benchmark was built with when that finds none.
std::string ModulePath() {
    const kestrivox::host::ModuleLocation where =
        kestrivox::host::LocateModule(std::nullopt, kestrivox::host::ExecutableDirectory());
    return where.found ? where.path : std::string(KESTRIVOX_MODULE_PATH);
}

std::vector<double> Noise(size_t count, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(count);
    for (double& v : x) v = dist(rng);
    return x;
}

// ---- the effect in the reference host -------------------------------------------

std::unique_ptr<ModuleLibrary> g_module;
std::string g_moduleError;

ModuleLibrary* Module() {
    if (!g_module && g_moduleError.empty()) {
        g_module = ModuleLibrary::Open(ModulePath(), g_moduleError);
        if (!g_module && g_moduleError.empty()) g_moduleError = "could not open " + ModulePath();
    }
    return g_module.get();
}

// One effect at a microphone count and sample rate, pins prepared, the log
// off, so a Process or a property change does only the effect's own work.
struct EffectSession {
    ReferenceHost host;
    bool ok = false;
    std::string error;

    EffectSession(int mics, int rate) {
        ModuleLibrary* module = Module();
        if (module == nullptr) {
            error = g_moduleError;
            return;
        }
        host.SetInitialSampleRate(rate);
        host.SetInitialFrameSize(kBlock);
        if (!host.Load(*module, error)) return;
        host.SetLogging(false);
        host.SetPropertyInt(kPropMicCount, mics);
        host.SetPropertyDouble(kPropDirection, kDirectionDeg);
        host.PreparePins();
        ok = host.micCount() == mics;
        if (!ok) error = "the effect reports " + std::to_string(host.micCount()) + " microphones";
    }
    ~EffectSession() { host.Unload(); }
};

// Only the session in use is kept: 500 microphones hold some megabytes.
std::unique_ptr<EffectSession> g_effect;
std::pair<int, int> g_effectKey;
std::unique_ptr<FftwArrayPeer> g_peer;
std::pair<int, int> g_peerKey;

EffectSession& AcquireEffect(int mics, int rate) {
    if (!g_effect || g_effectKey != std::make_pair(mics, rate)) {
        g_effect.reset();
        g_effect = std::make_unique<EffectSession>(mics, rate);
        g_effectKey = {mics, rate};
    }
    return *g_effect;
}

FftwArrayPeer& AcquirePeer(int mics, int rate) {
    if (!g_peer || g_peerKey != std::make_pair(mics, rate)) {
        g_peer.reset();
        g_peer = std::make_unique<FftwArrayPeer>(mics);
        g_peer->DesignFilters(kSpacing, kDirectionDeg * kPi / 180.0, rate);
        g_peerKey = {mics, rate};
    }
    return *g_peer;
}

// ---- benchmarks ---------------------------------------------------------------------

const std::vector<double>& BlockInput() {
    static const std::vector<double> input = Noise(kBlock, 42);
    return input;
}

void BenchProcessOurs(benchmark::State& state, int mics) {
    EffectSession& s = AcquireEffect(mics, 48000);
    if (!s.ok) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const double* input = BlockInput().data();
    RunSampled(state, [&s, input] { s.host.Process(input, kBlock); });
}

void BenchProcessFftw(benchmark::State& state, int mics) {
    FftwArrayPeer& peer = AcquirePeer(mics, 48000);
    const double* input = BlockInput().data();
    RunSampled(state, [&peer, input] { peer.ProcessBlock(input); });
}

// One sweep step: the direction moves by a degree and back on alternate steps,
// so every step changes it and the effect redesigns every filter.
void BenchDesignOurs(benchmark::State& state, int rate) {
    EffectSession& s = AcquireEffect(kDesignMics, rate);
    if (!s.ok) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    // Start from the direction the effect holds now (an earlier run of this
    // benchmark left it at either value): setting the value it already has
    // would redesign nothing.
    double direction = s.host.GetPropertyDouble(kPropDirection);
    RunSampled(state, [&s, &direction] {
        direction = direction == kDirectionDeg ? kDirectionDeg + 1.0 : kDirectionDeg;
        s.host.SetPropertyDouble(kPropDirection, direction);
    });
}

void BenchDesignFftw(benchmark::State& state, int rate) {
    FftwArrayPeer& peer = AcquirePeer(kDesignMics, rate);
    double direction = kDirectionDeg;
    RunSampled(state, [&peer, &direction, rate] {
        direction = direction == kDirectionDeg ? kDirectionDeg + 1.0 : kDirectionDeg;
        peer.DesignFilters(kSpacing, direction * kPi / 180.0, rate);
    });
}

// memcpy of one block (8 KiB) from a page-aligned source to a destination
// `distance` bytes further on modulo 4096.
void BenchCopy(benchmark::State& state, int distance) {
    constexpr size_t kBytes = kBlock * sizeof(double);
    void* raw = std::aligned_alloc(4096, 8 * 4096);
    auto* base = static_cast<unsigned char*>(raw);
    unsigned char* src = base;
    unsigned char* dst = base + 3 * 4096 + distance;
    std::memset(base, 1, 8 * 4096);
    RunSampled(state, [dst, src] { std::memcpy(dst, src, kBytes); });
    std::free(raw);
}

// The same block through the effect's own copy of samples (array/block_copy).
void BenchEffectCopy(benchmark::State& state, int distance) {
    void* raw = std::aligned_alloc(4096, 8 * 4096);
    auto* base = static_cast<unsigned char*>(raw);
    std::memset(base, 1, 8 * 4096);
    const auto* src = reinterpret_cast<const double*>(base);
    auto* dst = reinterpret_cast<double*>(base + 3 * 4096 + distance);
    RunSampled(state, [dst, src] { kestrivox::array::CopySamples(dst, src, kBlock); });
    std::free(raw);
}

// ---- results and tables -----------------------------------------------------------

std::string ProcessName(bool ours, int mics) {
    return std::string("Process/") + (ours ? "Ours" : "FFTW") + "/mics:" + std::to_string(mics);
}
std::string DesignName(bool ours, int rate) {
    return std::string("DesignFilters/") + (ours ? "Ours" : "FFTW") + "/mics:500/rate:" + std::to_string(rate);
}
std::string CopyName(int distance) { return "CopyBlock/memcpy/distance:" + std::to_string(distance); }
std::string EffectCopyName(int distance) { return "CopyBlock/effect/distance:" + std::to_string(distance); }

double BlockPeriodNs(int rate) { return 1e9 * kBlock / rate; }

void PrintProcessTable(const FastestRunReporter& runs) {
    std::printf("\nProcess, one 1024-sample block (ratio = ours / FFTW; x real time at 48 kHz, one core)\n");
    std::printf("%5s | %11s %11s %6s | %12s %12s\n", "mics", "ours", "FFTW", "ratio", "ours x RT", "FFTW x RT");
    for (int mics : kMicCounts) {
        const FastestRun* ours = runs.Finished(ProcessName(true, mics));
        const FastestRun* fftw = runs.Finished(ProcessName(false, mics));
        if (ours == nullptr && fftw == nullptr) continue;
        const double period = BlockPeriodNs(48000);
        std::printf("%5d | %11s %11s ", mics, ours ? FormatNs(ours->ns).c_str() : "-",
                    fftw ? FormatNs(fftw->ns).c_str() : "-");
        if (ours && fftw)
            std::printf("%6.2f |", ours->ns / fftw->ns);
        else
            std::printf("%6s |", "skip");
        std::printf(" %11.1fx %11.1fx\n", ours ? period / ours->ns : 0.0, fftw ? period / fftw->ns : 0.0);
    }
}

void PrintDesignTable(const FastestRunReporter& runs) {
    std::printf(
        "\nDesignFilters at 500 microphones, one sweep step through the host "
        "(share = time / (1024 / rate); FFTW peer with scalar sin/cos)\n");
    std::printf("%6s | %11s %11s %6s | %10s %10s\n", "rate", "ours", "FFTW", "ratio", "ours share", "FFTW share");
    for (int rate : kRates) {
        const FastestRun* ours = runs.Finished(DesignName(true, rate));
        const FastestRun* fftw = runs.Finished(DesignName(false, rate));
        if (ours == nullptr && fftw == nullptr) continue;
        const double period = BlockPeriodNs(rate);
        std::printf("%6d | %11s %11s ", rate, ours ? FormatNs(ours->ns).c_str() : "-",
                    fftw ? FormatNs(fftw->ns).c_str() : "-");
        if (ours && fftw)
            std::printf("%6.2f |", ours->ns / fftw->ns);
        else
            std::printf("%6s |", "skip");
        std::printf(" %9.1f%% %9.1f%%\n", ours ? 100.0 * ours->ns / period : 0.0,
                    fftw ? 100.0 * fftw->ns / period : 0.0);
    }
}

const std::vector<int> kCopyDistances = {0, 8, 16, 24, 32, 40, 48, 64, 256, 2048, 4096 - 16};

void PrintCopyTable(const FastestRunReporter& runs) {
    std::printf("\nCopies: one block (8 KiB), by (dst - src) mod 4096: memcpy, and the effect's copy of samples\n");
    std::printf("%8s | %11s %8s | %11s %8s\n", "distance", "memcpy", "vs 2048", "effect", "vs 2048");
    const FastestRun* reference = runs.Finished(CopyName(2048));
    for (int d : kCopyDistances) {
        const FastestRun* r = runs.Finished(CopyName(d));
        const FastestRun* e = runs.Finished(EffectCopyName(d));
        if (r == nullptr && e == nullptr) continue;
        std::printf("%8d | %11s %7.2fx | %11s %7.2fx\n", d, r ? FormatNs(r->ns).c_str() : "-",
                    r && reference ? r->ns / reference->ns : 0.0, e ? FormatNs(e->ns).c_str() : "-",
                    e && reference ? e->ns / reference->ns : 0.0);
    }
}

// Both sides must compute the same thing: after the same three input blocks
// the effect's outputs (one block later) match the peer's up to rounding.
void PrintAgreement() {
    const int mics = 64;
    EffectSession s(mics, 48000);
    if (!s.ok) {
        std::printf("\nagreement: the effect did not load (%s)\n", s.error.c_str());
        return;
    }
    FftwArrayPeer peer(mics);
    peer.DesignFilters(kSpacing, kDirectionDeg * kPi / 180.0, 48000);
    const std::vector<double> input = Noise(4 * kBlock, 7);
    s.host.Process(input.data(), kBlock);  // the effect emits block b during the call with block b + 1
    double worst = 0.0, peak = 0.0;
    for (int b = 0; b < 3; ++b) {
        peer.ProcessBlock(input.data() + b * kBlock);
        s.host.Process(input.data() + (b + 1) * kBlock, kBlock);
        for (int m = 0; m < mics; ++m) {
            const auto ours = s.host.MicOutput(m);
            const std::vector<double>& theirs = peer.outputs()[static_cast<size_t>(m)];
            for (int n = 0; n < kBlock; ++n) {
                worst = std::max(worst, std::fabs(ours[static_cast<size_t>(n)] - theirs[static_cast<size_t>(n)]));
                peak = std::max(peak, std::fabs(theirs[static_cast<size_t>(n)]));
            }
        }
    }
    std::printf("\nAgreement at %d microphones over 3 blocks: max |ours - FFTW| = %.3g, peak |out| = %.3g\n", mics,
                worst, peak);
}

}  // namespace

int main(int argc, char** argv) {
    // Repetitions, interleaved at random with every other benchmark's; the
    // tables take each benchmark's fastest sample. Flags given on the
    // command line win over these defaults.
    kestrivox::bench::BenchCommandLine line = kestrivox::bench::ParseBenchCommandLine(argc, argv);
    const bool quick = line.quick;
    const bool userRepetitions = line.Given("--benchmark_repetitions");
    const bool userMinTime = line.Given("--benchmark_min_time");
    line.InterleaveByDefault();
    std::vector<char*>& rest = line.rest;
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 2;
    const int repetitions = quick ? 3 : 7;
    auto add = [&](const std::string& name, auto fn, int arg) {
        auto* b = benchmark::RegisterBenchmark(name.c_str(), fn, arg);
        b->Unit(benchmark::kNanosecond);
        if (!userRepetitions) b->Repetitions(repetitions);
        if (!userMinTime) b->MinTime(quick ? 0.01 : 0.1);
    };
    for (int mics : kMicCounts) {
        add(ProcessName(true, mics), BenchProcessOurs, mics);
        add(ProcessName(false, mics), BenchProcessFftw, mics);
    }
    for (int rate : kRates) {
        add(DesignName(true, rate), BenchDesignOurs, rate);
        add(DesignName(false, rate), BenchDesignFftw, rate);
    }
    for (int d : kCopyDistances) {
        add(CopyName(d), BenchCopy, d);
        add(EffectCopyName(d), BenchEffectCopy, d);
    }

    std::printf("module: %s\n", ModulePath().c_str());
    FastestRunReporter runs;  // the fastest sample of each case
    benchmark::RunSpecifiedBenchmarks(&runs);
    g_effect.reset();
    g_peer.reset();

    PrintProcessTable(runs);
    PrintDesignTable(runs);
    PrintCopyTable(runs);
    PrintAgreement();
    g_module.reset();
    benchmark::Shutdown();
    return 0;
}
