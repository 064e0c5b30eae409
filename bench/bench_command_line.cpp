/*
 * Separates the benchmarks' own options from those for Google Benchmark, which collect in rest for
 * the later default to check.
 */
#include "bench/bench_command_line.h"

#include <cstdlib>
#include <cstring>

namespace kestrivox::bench {

bool BenchCommandLine::Given(const char* flag) const {
    // A prefix match, so --benchmark_repetitions also finds --benchmark_repetitions=5.
    for (const char* arg : rest)
        if (std::strncmp(arg, flag, std::strlen(flag)) == 0) return true;
    return false;
}

void BenchCommandLine::InterleaveByDefault() {
    // Static because rest keeps only the pointer, which must outlive this call.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!Given("--benchmark_enable_random_interleaving")) rest.push_back(interleave);
}

BenchCommandLine ParseBenchCommandLine(int argc, char** argv) {
    BenchCommandLine line;
    if (const char* env = std::getenv("KESTRIVOX_BENCH_QUICK");
        env != nullptr && env[0] != '\0' && std::strcmp(env, "0") != 0)
        line.quick = true;
    // The program name stays first, where Google Benchmark's Initialize expects it.
    line.rest.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            line.quick = true;
        else if (std::strncmp(argv[i], "--svg=", 6) == 0)
            line.svgPath = argv[i] + 6;
        else
            line.rest.push_back(argv[i]);
    }
    return line;
}

}  // namespace kestrivox::bench
