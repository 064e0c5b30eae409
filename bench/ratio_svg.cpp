/*
 * Draws the series as a self-contained SVG in two passes over the points. The first pass finds the
 * range of orders and the largest ratio; from these come the two mappings, px and py, that place
 * everything drawn inside the axes. The second pass writes straight to the file, in painting
 * order: background, grid, then curves and legend, so that the curves lie on top of the grid.
 */
#include "bench/ratio_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestrivox::bench {

bool WriteRatioSvg(const std::string& path, const std::vector<RatioSeries>& series) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;

    // These starting values give a valid, empty plot when there are no points. The 1.5 also keeps
    // the parity line in view when all ratios are small.
    int minOrder = 0, maxOrder = 1;
    double maxRatio = 1.5;
    bool first = true;
    for (const RatioSeries& s : series) {
        for (const auto& [order, ratio] : s.points) {
            // The first point replaces the placeholder range; otherwise order 0 would stay on the
            // axis of a plot that starts at 10.
            if (first) minOrder = maxOrder = order;
            first = false;
            minOrder = std::min(minOrder, order);
            maxOrder = std::max(maxOrder, order);
            maxRatio = std::max(maxRatio, ratio);
        }
    }
    // With a single order the range would be zero and px would divide by it.
    if (maxOrder == minOrder) maxOrder = minOrder + 1;
    maxRatio = std::ceil(maxRatio * 2.0) / 2.0;  // y axis up to the next half

    const double width = 760, height = 420, left = 60, right = 200, top = 30, bottom = 50;
    const double plotW = width - left - right, plotH = height - top - bottom;
    auto px = [&](double order) { return left + plotW * (order - minOrder) / (maxOrder - minOrder); };
    // SVG y grows downwards, hence the 1 - ratio / maxRatio. The plot is 340 high from y = 30, so
    // with maxRatio 2 a ratio of 0 lands at 370, 1 at 200 and 2 at 30.
    auto py = [&](double ratio) { return top + plotH * (1.0 - ratio / maxRatio); };

    std::fprintf(f,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                 "font-family=\"sans-serif\" font-size=\"12\">\n",
                 width, height);
    std::fprintf(f, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    std::fprintf(
        f, "<text x=\"%.0f\" y=\"18\" font-size=\"14\">time ratio ours / FFTW by order (below 1: ours faster)</text>\n",
        left);
    // Grid: every order on x, every half on y, the parity line 1.0 darker.
    for (int o = minOrder; o <= maxOrder; ++o) {
        std::fprintf(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#eee\"/>\n", px(o), top, px(o),
                     top + plotH);
        std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%d</text>\n", px(o), top + plotH + 16, o);
    }
    // Multiples of 0.5 are exact in binary, so r reaches exactly 1.0 and the equality test for the
    // parity line holds.
    for (double r = 0.0; r <= maxRatio + 1e-9; r += 0.5) {
        std::fprintf(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n", left, py(r),
                     left + plotW, py(r), r == 1.0 ? "#888" : "#eee");
        std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%.1f</text>\n", left - 6, py(r) + 4, r);
    }
    std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">order (N = 2^order)</text>\n", left + plotW / 2,
                 height - 12);

    static const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b"};
    for (size_t i = 0; i < series.size(); ++i) {
        // The colours repeat from the seventh series on.
        const char* colour = kColours[i % (sizeof kColours / sizeof kColours[0])];
        std::fprintf(f, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"2\" points=\"", colour);
        for (const auto& [order, ratio] : series[i].points) std::fprintf(f, "%.1f,%.1f ", px(order), py(ratio));
        std::fprintf(f, "\"/>\n");
        for (const auto& [order, ratio] : series[i].points) {
            std::fprintf(f, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"%s\"/>\n", px(order), py(ratio), colour);
        }
        const double ly = top + 20.0 * static_cast<double>(i) + 10;
        std::fprintf(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>\n",
                     left + plotW + 12, ly, left + plotW + 32, ly, colour);
        std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", left + plotW + 38, ly + 4, series[i].label.c_str());
    }
    std::fprintf(f, "</svg>\n");
    // Closing flushes buffered text, so a write that fails only now still yields false.
    return std::fclose(f) == 0;
}

}  // namespace kestrivox::bench
