// The command line every benchmark here shares: --quick (or
// KESTRIVOX_BENCH_QUICK set to anything but "" or "0") for a short run, and
// --svg=FILE for the FFT benchmark's plot (bench/run passes the same flags to
// all of them); everything else goes on to Google Benchmark.
#ifndef KESTRIVOX_BENCH_BENCH_COMMAND_LINE_H
#define KESTRIVOX_BENCH_BENCH_COMMAND_LINE_H

#include <string>
#include <vector>

namespace kestrivox::bench {

struct BenchCommandLine {
    bool quick = false;
    std::string svgPath;      // empty without --svg=
    std::vector<char*> rest;  // argv[0] and the arguments for Google Benchmark

    // Whether the user gave a Google Benchmark flag starting with `flag`, so a
    // benchmark's own default for it steps aside.
    bool Given(const char* flag) const;
    // Adds --benchmark_enable_random_interleaving=true unless the user chose:
    // every benchmark's repetitions are then shuffled with the others', so a
    // burst of load elsewhere does not fall on one side of a ratio only.
    void InterleaveByDefault();
};

BenchCommandLine ParseBenchCommandLine(int argc, char** argv);

}  // namespace kestrivox::bench

#endif  // KESTRIVOX_BENCH_BENCH_COMMAND_LINE_H
