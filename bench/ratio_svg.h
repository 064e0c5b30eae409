// A small SVG line plot of time ratios (ours / FFTW) over the transform order.
#ifndef KESTRIVOX_BENCH_RATIO_SVG_H
#define KESTRIVOX_BENCH_RATIO_SVG_H

#include <string>
#include <utility>
#include <vector>

namespace kestrivox::bench {

struct RatioSeries {
    std::string label;                           // legend text, e.g. "forward, out of place"
    std::vector<std::pair<int, double>> points;  // (order, ratio); skipped orders are simply absent
};

// Writes the plot to `path`; false when the file cannot be written.
bool WriteRatioSvg(const std::string& path, const std::vector<RatioSeries>& series);

}  // namespace kestrivox::bench

#endif  // KESTRIVOX_BENCH_RATIO_SVG_H
