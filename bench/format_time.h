// A time per call as the benchmark tables print it: ns below 10 us, then us
// below 10 ms, then ms, with three or four significant digits.
#ifndef KESTRIVOX_BENCH_FORMAT_TIME_H
#define KESTRIVOX_BENCH_FORMAT_TIME_H

#include <string>

namespace kestrivox::bench {

std::string FormatNs(double ns);

}  // namespace kestrivox::bench

#endif  // KESTRIVOX_BENCH_FORMAT_TIME_H
