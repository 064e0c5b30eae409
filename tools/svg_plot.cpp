/*
 * Builds the whole picture as one string, with waveforms on the left, impulse responses on the
 * right and a row for every PlotRow. RenderSvg settles the layout and the tap window first, then
 * appends the fragments its helpers return. What is appended later paints over what came before,
 * so traces lie above baselines and marks. Marks, traces and axes each work out x for themselves,
 * so a change to one mapping has to be made in the others too.
 */
#include "tools/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/svg_text.h"

namespace kestrivox::tools {

namespace {

constexpr double Width = 1100.0;
constexpr double WaveLeft = 80.0, WaveRight = 700.0;
constexpr double ImpulseLeft = 770.0, ImpulseRight = 1080.0;
constexpr double Top = 78.0;
constexpr double AxisSpace = 58.0;

std::string Escape(const std::string& text) { return SvgEscape(text); }
std::string Fmt(int digits, double a) { return SvgNumber(digits, a); }

// One peak over all rows keeps their amplitudes comparable: a quiet microphone stays small beside
// a loud one. Silent or empty data gives 1.0, because Trace divides by the result.
double PeakOf(const std::vector<PlotRow>& rows, bool impulses) {
    double peak = 0.0;
    for (const PlotRow& row : rows)
        for (double v : impulses ? row.impulse : row.wave) peak = std::max(peak, std::fabs(v));
    return peak > 0.0 ? peak : 1.0;
}

// Samples [first, last) of `values` as a polyline between x0 and x1 around
// baseline y; many samples per pixel are drawn as each column's min and max.
std::string Trace(const std::vector<double>& values, std::size_t first, std::size_t last, double x0, double x1,
                  double y, double halfHeight, double peak, const char* colour) {
    // A single sample would make count - 1 zero in the division below, and a range past the end
    // would read outside the vector, so both draw nothing.
    if (last <= first + 1 || last > values.size()) return "";
    std::string points;
    const std::size_t count = last - first;
    const double span = x1 - x0;
    auto yOf = [&](double v) { return y - v / peak * halfHeight; };
    if (count <= static_cast<std::size_t>(span)) {
        for (std::size_t i = 0; i < count; ++i) {
            double x = x0 + span * static_cast<double>(i) / static_cast<double>(count - 1);
            points += Fmt(2, x) + "," + Fmt(2, yOf(values[first + i])) + " ";
        }
    } else {
        const int columns = static_cast<int>(span);
        for (int c = 0; c < columns; ++c) {
            // Neighbouring slices share a bound, so no sample is skipped or used twice. With 1550
            // samples over 620 columns, column 0 takes samples 0 and 1, and column 1 takes 2 to 4.
            std::size_t a = first + count * static_cast<std::size_t>(c) / static_cast<std::size_t>(columns);
            std::size_t b = first + count * static_cast<std::size_t>(c + 1) / static_cast<std::size_t>(columns);
            b = std::max(b, a + 1);
            auto [lo, hi] = std::minmax_element(values.begin() + static_cast<std::ptrdiff_t>(a),
                                                values.begin() + static_cast<std::ptrdiff_t>(b));
            double x = x0 + c;
            points += Fmt(2, x) + "," + Fmt(2, yOf(*lo)) + " " + Fmt(2, x) + "," + Fmt(2, yOf(*hi)) + " ";
        }
    }
    return "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"1.2\" points=\"" + points +
           "\"/>\n";
}

// A tick step of 1, 2 or 5 times a power of ten giving about `wanted` ticks.
double NiceStep(double range, int wanted) {
    // The range must be above zero, since its logarithm is taken. For a range of 64 and 6 wanted
    // ticks, raw is 10.67 and power 10; a step of 10 is too small, so the result is 20.
    double raw = range / wanted;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    return 10.0 * power;
}

std::string Axis(double x0, double x1, double y, double first, double last, double origin, const std::string& label) {
    // Values first..last map linearly onto x0..x1; ticks are labelled value - origin.
    std::string svg = "<line x1=\"" + Fmt(1, x0) + "\" y1=\"" + Fmt(1, y) + "\" x2=\"" + Fmt(1, x1) + "\" y2=\"" +
                      Fmt(1, y) + "\" stroke=\"#333\"/>\n";
    // An empty range keeps its line but gets no ticks or label; going on would divide by zero.
    if (last <= first) return svg;
    double step = NiceStep(last - first, 6);
    // Starting at a multiple of step puts the labels on round numbers instead of on the panel's
    // edge. For 480 to 544 with origin 512 and step 20, t runs -20, 0, 20. The 1e-9 keeps a last
    // tick that summed rounding has pushed slightly past the end.
    for (double t = std::ceil((first - origin) / step) * step; t + origin <= last + 1e-9; t += step) {
        double x = x0 + (t + origin - first) / (last - first) * (x1 - x0);
        svg += "<line x1=\"" + Fmt(1, x) + "\" y1=\"" + Fmt(1, y) + "\" x2=\"" + Fmt(1, x) + "\" y2=\"" +
               Fmt(1, y + 5) + "\" stroke=\"#333\"/>\n";
        // Summed steps can leave a tiny remainder or a negative zero, which %g would print as
        // such, so values near zero become 0.
        svg += "<text x=\"" + Fmt(1, x) + "\" y=\"" + Fmt(1, y + 18) + "\" font-size=\"11\" text-anchor=\"middle\">" +
               Fmt(-1, std::fabs(t) < 1e-9 ? 0.0 : t) + "</text>\n";
    }
    svg += "<text x=\"" + Fmt(1, (x0 + x1) / 2) + "\" y=\"" + Fmt(1, y + 38) +
           "\" font-size=\"12\" text-anchor=\"middle\">" + Escape(label) + "</text>\n";
    return svg;
}

std::string VerticalMark(double x, double y0, double y1, const char* colour) {
    return "<line x1=\"" + Fmt(2, x) + "\" y1=\"" + Fmt(1, y0) + "\" x2=\"" + Fmt(2, x) + "\" y2=\"" + Fmt(1, y1) +
           "\" stroke=\"" + colour + "\" stroke-width=\"1.5\" stroke-dasharray=\"4,3\"/>\n";
}

}  // namespace

std::vector<int32_t> PlottedMics(int32_t mics, int32_t limit) {
    std::vector<int32_t> chosen;
    if (mics <= 0) return chosen;
    // A limit below 2 is handled here because the spread below divides by limit - 1; it yields
    // microphone 0 alone.
    if (mics <= limit || limit < 2) {
        for (int32_t m = 0; m < std::min(mics, std::max(limit, 1)); ++m) chosen.push_back(m);
        return chosen;
    }
    // Rounded even spacing that hits both ends: 8 microphones with limit 4 give 0, 2, 5 and 7.
    for (int32_t k = 0; k < limit; ++k)
        chosen.push_back(static_cast<int32_t>(std::lround(static_cast<double>(k) * (mics - 1) / (limit - 1))));
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    return chosen;
}

std::string RenderSvg(const PlotData& plot) {
    const std::size_t rows = plot.rows.size();
    const double rowHeight = rows > 12 ? 32.0 : 46.0;
    // Zero rows still reserve the height of one. Four rows give 78 + 184 + 58 + 30 = 350.
    const double height = Top + rowHeight * static_cast<double>(std::max<std::size_t>(rows, 1)) + AxisSpace + 30.0;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fmt(0, Width) + "\" height=\"" + Fmt(0, height) +
           "\" viewBox=\"0 0 " + Fmt(0, Width) + " " + Fmt(0, height) + "\" font-family=\"sans-serif\">\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"" + Fmt(0, WaveLeft) + "\" y=\"24\" font-size=\"16\" font-weight=\"bold\">" + Escape(plot.title) +
           "</text>\n";
    svg += "<text x=\"" + Fmt(0, WaveLeft) + "\" y=\"44\" font-size=\"12\">" + Escape(plot.subtitle) + "</text>\n";
    svg += "<text x=\"" + Fmt(0, WaveLeft) + "\" y=\"" + Fmt(0, Top - 10) +
           "\" font-size=\"12\" font-weight=\"bold\">Output around the first onset</text>\n";
    svg += "<text x=\"" + Fmt(0, ImpulseLeft) + "\" y=\"" + Fmt(0, Top - 10) +
           "\" font-size=\"12\" font-weight=\"bold\">Filter impulse response (through the effect)</text>\n";

    // Row 0 sets the time scale of the marks and the axis, while Trace stretches each row's own
    // samples over the panel, so the waves need equal lengths to line up.
    const std::size_t waveLength = rows > 0 ? plot.rows[0].wave.size() : 0;
    // The impulse panel shows the taps around the expected ones.
    double lowTap = 1023, highTap = 0;
    for (const PlotRow& row : plot.rows) {
        lowTap = std::min(lowTap, row.expectedTap);
        highTap = std::max(highTap, row.expectedTap);
    }
    if (rows == 0) lowTap = highTap = 512;
    double centre = (lowTap + highTap) / 2;
    // Leaves 24 taps beyond the outermost expected ones, and at least 32 either side of the
    // centre: taps 500 to 600 give centre 550, half 74 and a window of 476 to 624.
    double half = std::max(32.0, (highTap - lowTap) / 2 + 24);
    // firstTap is inclusive and lastTap is one past the end. The clamps leave at least one tap
    // interval between the window's ends, which the tapX division relies on.
    std::size_t firstTap = static_cast<std::size_t>(std::clamp(std::floor(centre - half), 0.0, 1022.0));
    std::size_t lastTap = static_cast<std::size_t>(std::clamp(std::ceil(centre + half), 1.0, 1023.0)) + 1;

    const double wavePeak = PeakOf(plot.rows, false);
    const double impulsePeak = PeakOf(plot.rows, true);
    for (std::size_t r = 0; r < rows; ++r) {
        const PlotRow& row = plot.rows[r];
        double y = Top + rowHeight * (static_cast<double>(r) + 0.5);
        double half_h = rowHeight * 0.42;
        svg += "<text x=\"" + Fmt(0, WaveLeft - 8) + "\" y=\"" + Fmt(1, y + 4) +
               "\" font-size=\"11\" text-anchor=\"end\">Mic[" + std::to_string(row.mic) + "]</text>\n";
        for (double x0 : {WaveLeft, ImpulseLeft}) {
            double x1 = x0 == WaveLeft ? WaveRight : ImpulseRight;
            svg += "<line x1=\"" + Fmt(1, x0) + "\" y1=\"" + Fmt(1, y) + "\" x2=\"" + Fmt(1, x1) + "\" y2=\"" +
                   Fmt(1, y) + "\" stroke=\"#ddd\"/>\n";
        }
        if (waveLength > 1) {
            double x = WaveLeft + row.expectedOnset / static_cast<double>(waveLength - 1) * (WaveRight - WaveLeft);
            if (x >= WaveLeft && x <= WaveRight) svg += VerticalMark(x, y - half_h, y + half_h, "#d62728");
        }
        svg += Trace(row.wave, 0, row.wave.size(), WaveLeft, WaveRight, y, half_h, wavePeak, "#1f5fa8");
        // Same mapping as the impulse axis, which ends at tap lastTap - 1. In a window of 480 to
        // 544, tap 512 lands at 770 + 32 / 64 * 310 = 925.
        double tapX = ImpulseLeft + (row.expectedTap - static_cast<double>(firstTap)) /
                                        static_cast<double>(lastTap - 1 - firstTap) * (ImpulseRight - ImpulseLeft);
        if (tapX >= ImpulseLeft && tapX <= ImpulseRight) svg += VerticalMark(tapX, y - half_h, y + half_h, "#d62728");
        svg += Trace(row.impulse, firstTap, std::min(lastTap, row.impulse.size()), ImpulseLeft, ImpulseRight, y, half_h,
                     impulsePeak, "#2a8a3a");
    }
    double axisY = Top + rowHeight * static_cast<double>(std::max<std::size_t>(rows, 1)) + 6;
    // With referenceOnset as origin, the 0 label falls under microphone 0's expected onset. Fewer
    // than two samples fall back to a range of 0 to 1.
    svg +=
        Axis(WaveLeft, WaveRight, axisY, 0.0, waveLength > 1 ? static_cast<double>(waveLength - 1) : 1.0,
             plot.referenceOnset, "samples after Mic[0]'s expected onset (rate " + std::to_string(plot.rate) + " Hz)");
    svg += Axis(ImpulseLeft, ImpulseRight, axisY, static_cast<double>(firstTap), static_cast<double>(lastTap - 1),
                512.0, "tap - 512 (delay in samples)");
    svg += "<text x=\"" + Fmt(0, WaveLeft) + "\" y=\"" + Fmt(0, height - 10) +
           "\" font-size=\"11\" fill=\"#d62728\">dashed red: expected delay i × spacing × sin(direction) / 343.7 m/s "
           "(plus the 1536-sample latency unless aligned)</text>\n";
    svg += "</svg>\n";
    return svg;
}

}  // namespace kestrivox::tools
