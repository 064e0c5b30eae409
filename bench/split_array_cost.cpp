// What a split array costs: one 1024-sample block through an array whose
// delays leave the filters' window (host/split_array.h: sub-arrays on
// instances of their own, fractions through two-microphone instances, one
// shared delay line), side by side with one effect instance of the same
// microphone count whose delays fit (the source broadside), in one process.
// Then one table: both times, the ratio, the instances and the plan's memory.
//
//   split_array_cost [--quick] [Google Benchmark flags]
//
// Each benchmark runs 7 repetitions of at least 0.1 s, interleaved at random;
// the table takes the fastest repetition of each. --quick (or
// KESTRIVOX_BENCH_QUICK=1): 3 repetitions of 10 ms, for CI. The program
// reports; it never fails because of a ratio. KESTRIVOX_MODULE names another
// module file to load.
#include <benchmark/benchmark.h>

#include <cstdint>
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
#include "host/split_array.h"
#include "host/split_plan.h"

namespace {

using kestrivox::host::ArrayGeometry;
using kestrivox::host::ModuleLibrary;
using kestrivox::host::SplitArray;
using kestrivox::host::SplitPlan;

constexpr int32_t kBlock = 1024;
constexpr int32_t kRate = 48000;

struct Case {
    const char* name;
    int32_t mics;
    double spacing;
    double direction;
};

// Arrays beyond the window; each is compared with the same count broadside.
const Case kCases[] = {
    {"500 mics 2.37 cm at 37 deg", 500, 0.0237, 37.0},
    {"500 mics 1 cm end-fire", 500, 0.01, 90.0},
    {"64 mics 10 cm end-fire", 64, 0.10, 90.0},
    {"8 mics 100 m at 37 deg", 8, 100.0, 37.0},
};

std::string ModulePath() {
    if (const char* env = std::getenv("KESTRIVOX_MODULE"); env != nullptr && env[0] != '\0') return env;
    return KESTRIVOX_MODULE_PATH;
}

std::unique_ptr<ModuleLibrary> g_module;
std::string g_moduleError;

struct Engine {
    std::unique_ptr<SplitArray> array;
    std::vector<double> out;
    std::string error;
};

// Only the engine in use is kept: 500 microphones hold some megabytes.
std::unique_ptr<Engine> g_engine;
std::string g_engineKey;

Engine& Acquire(const Case& c, bool split) {
    const std::string key = std::string(c.name) + (split ? "/split" : "/one");
    if (g_engine && g_engineKey == key) return *g_engine;
    g_engine = std::make_unique<Engine>();
    g_engineKey = key;
    if (!g_module && g_moduleError.empty()) g_module = ModuleLibrary::Open(ModulePath(), g_moduleError);
    if (!g_module) {
        g_engine->error = g_moduleError;
        return *g_engine;
    }
    ArrayGeometry g;
    g.mics = c.mics;
    g.spacing = c.spacing;
    g.directionDeg = split ? c.direction : 0.0;
    g.rate = kRate;
    g.frameSize = kBlock;
    SplitPlan plan;
    if (kestrivox::host::PlanArray(g, kestrivox::host::DefaultMemoryLimit(), plan, g_engine->error) !=
        kestrivox::host::PlanStatus::Ok)
        return *g_engine;
    g_engine->array = SplitArray::Create(*g_module, plan, false, g_engine->error);
    g_engine->out.assign(static_cast<std::size_t>(c.mics) * kBlock, 0.0);
    return *g_engine;
}

const std::vector<double>& BlockInput() {
    static const std::vector<double> input = [] {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> dist(-1.0, 1.0);
        std::vector<double> x(kBlock);
        for (double& v : x) v = dist(rng);
        return x;
    }();
    return input;
}

void BenchBlock(benchmark::State& state, const Case* c, bool split) {
    Engine& e = Acquire(*c, split);
    if (!e.array) {
        state.SkipWithError(e.error.c_str());
        return;
    }
    const double* input = BlockInput().data();
    for (auto _ : state) {
        e.array->Process(input, kBlock, e.out.data(), kBlock);
        benchmark::ClobberMemory();
    }
}

std::string Name(const Case& c, bool split) { return std::string("Block/") + c.name + (split ? "/split" : "/one"); }

void PrintTable(const kestrivox::bench::FastestRunReporter& runs) {
    std::printf(
        "\nSplit arrays: one 1024-sample block at 48 kHz (ratio = split / one instance of the same count, "
        "broadside)\n");
    std::printf("%-28s | %11s %11s %6s | %9s %9s %10s\n", "array", "split", "one inst.", "ratio", "instances", "x RT",
                "memory");
    for (const Case& c : kCases) {
        const kestrivox::bench::FastestRun* split = runs.Finished(Name(c, true));
        const kestrivox::bench::FastestRun* one = runs.Finished(Name(c, false));
        ArrayGeometry g;
        g.mics = c.mics;
        g.spacing = c.spacing;
        g.directionDeg = c.direction;
        g.rate = kRate;
        g.frameSize = kBlock;
        SplitPlan plan;
        std::string error;
        kestrivox::host::PlanArray(g, kestrivox::host::DefaultMemoryLimit(), plan, error);
        if (split == nullptr || one == nullptr) {
            std::printf("%-28s | skipped\n", c.name);
            continue;
        }
        std::printf("%-28s | %8.1f us %8.1f us %6.2f | %9d %8.1fx %10s\n", c.name, split->ns / 1e3, one->ns / 1e3,
                    split->ns / one->ns, plan.instances, 1e9 * kBlock / kRate / split->ns,
                    kestrivox::host::FormatBytes(plan.memoryBytes).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    kestrivox::bench::BenchCommandLine line = kestrivox::bench::ParseBenchCommandLine(argc, argv);
    const bool quick = line.quick;
    const bool userRepetitions = line.Given("--benchmark_repetitions"),
               userMinTime = line.Given("--benchmark_min_time");
    line.InterleaveByDefault();
    std::vector<char*>& rest = line.rest;
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 2;
    for (const Case& c : kCases) {
        for (bool split : {true, false}) {
            auto* b = benchmark::RegisterBenchmark(Name(c, split).c_str(), BenchBlock, &c, split);
            b->Unit(benchmark::kNanosecond);
            if (!userRepetitions) b->Repetitions(quick ? 3 : 7);
            if (!userMinTime) b->MinTime(quick ? 0.01 : 0.1);
        }
    }
    std::printf("module: %s\n", ModulePath().c_str());
    kestrivox::bench::FastestRunReporter runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    g_engine.reset();
    PrintTable(runs);
    benchmark::Shutdown();
    return 0;
}
