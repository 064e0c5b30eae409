/*
 * Computes a delay-and-sum power curve over direction from microphone signals, and draws such a
 * curve as SVG beside the waveforms. SteeredResponse returns 181 decibel values, one per degree,
 * the size RenderSceneSvg expects in ScenePlotData::responseDb; the renderer doesn't call it, so
 * the caller joins the two. Rendering builds one string from top to bottom, with Trace reducing
 * long waveforms to the width of their panel. Nothing is kept between calls.
 */
#include "tools/scene_plot.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

#include "host/effect_facts.h"
#include "tools/svg_text.h"

namespace kestrivox::tools {

namespace {

constexpr double Width = 1100.0;
constexpr double WaveLeft = 80.0, WaveRight = 640.0;
constexpr double ResponseLeft = 720.0, ResponseRight = 1070.0;
constexpr double Top = 78.0;
constexpr double Pi = 3.14159265358979323846;
constexpr int Frequencies = 48;
// Clips the curve in SteeredResponse and places the bottom of its axis in RenderSceneSvg. The axis
// labels there run to a literal -40, which has to follow a change here.
constexpr double FloorDb = -40.0;
const char* const Colours[] = {"#d62728", "#1f77b4", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b", "#e377c2"};

const char* Colour(int32_t source) { return Colours[static_cast<std::size_t>(source) % std::size(Colours)]; }

std::string Escape(const std::string& text) { return SvgEscape(text); }
std::string F(double v, int digits = 2) { return SvgNumber(digits, v); }

// Column minimum and maximum per pixel, so a long window draws as an envelope.
std::string Trace(const std::vector<double>& values, double x0, double x1, double y, double half, double peak) {
    if (values.size() < 2) return "";
    const auto columns = static_cast<std::size_t>(x1 - x0);
    std::string points;
    if (values.size() <= columns) {
        for (std::size_t i = 0; i < values.size(); ++i)
            points += F(x0 + (x1 - x0) * static_cast<double>(i) / static_cast<double>(values.size() - 1)) + "," +
                      F(y - values[i] / peak * half) + " ";
    } else {
        for (std::size_t c = 0; c < columns; ++c) {
            // With 1400 values over 560 columns, column 0 takes values 0 to 1 and column 1 takes 2
            // to 4, with no gap or overlap. The max keeps the range from being empty, because
            // minmax_element's result is dereferenced below.
            const std::size_t from = c * values.size() / columns,
                              to = std::max(from + 1, (c + 1) * values.size() / columns);
            auto [lo, hi] = std::minmax_element(values.begin() + static_cast<std::ptrdiff_t>(from),
                                                values.begin() + static_cast<std::ptrdiff_t>(to));
            const double x = x0 + static_cast<double>(c);
            // Highest then lowest value at the same x makes a vertical stroke, so a one-sample
            // spike survives in a long window.
            points += F(x) + "," + F(y - *hi / peak * half) + " " + F(x) + "," + F(y - *lo / peak * half) + " ";
        }
    }
    return "<polyline fill=\"none\" stroke=\"#333\" stroke-width=\"0.8\" points=\"" + points + "\"/>\n";
}

}  // namespace

// Takes a spectrum of each microphone at 48 frequencies, then for each direction undoes the
// expected delays, adds the microphones and sums the power. The length comes from segment[0], so
// other rows must be at least as long, and micIndex needs an entry per row.
std::vector<double> SteeredResponse(const std::vector<std::vector<double>>& segment,
                                    const std::vector<int32_t>& micIndex, double spacing, int32_t rate, double lowHz,
                                    double highHz) {
    std::vector<double> power(181, 0.0);
    if (segment.empty() || segment[0].size() < 2) return power;
    const std::size_t n = segment[0].size();
    // Hann-windowed spectra of every microphone at the chosen frequencies.
    std::vector<double> window(n);
    for (std::size_t i = 0; i < n; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * Pi * static_cast<double>(i) / static_cast<double>(n - 1));
    std::vector<double> freqs;
    // Midpoints of 48 equal bands: 300 to 5100 Hz gives 350, 450 and so on to 5050.
    for (int k = 0; k < Frequencies; ++k) freqs.push_back(lowHz + (highHz - lowHz) * (k + 0.5) / Frequencies);
    std::vector<std::vector<std::complex<double>>> spectra(segment.size(),
                                                           std::vector<std::complex<double>>(freqs.size()));
    for (std::size_t m = 0; m < segment.size(); ++m)
        for (std::size_t k = 0; k < freqs.size(); ++k) {
            const double w = 2.0 * Pi * freqs[k] / rate;
            std::complex<double> sum = 0.0, phasor = 1.0;
            const std::complex<double> step = std::polar(1.0, -w);
            for (std::size_t i = 0; i < n; ++i) {
                // Repeated multiplication by `step` gathers rounding error; a freshly computed
                // phase every 512 samples keeps it from growing with n.
                if (i % 512 == 0) phasor = std::polar(1.0, -w * static_cast<double>(i));  // re-anchor the rotation
                sum += segment[m][i] * window[i] * phasor;
                phasor *= step;
            }
            spectra[m][k] = sum;
        }
    // Steering to direction theta advances microphone m by its delay there.
    double peak = 0.0;
    for (int d = -90; d <= 90; ++d) {
        // Seconds by which a microphone lags the one before it for a source at d: at 30 degrees
        // and 0.05 m spacing the path differs by 0.025 m. A lag turns the spectrum by a negative
        // phase, which the positive phase below cancels.
        const double tauStep = spacing * std::sin(d * Pi / 180.0) / host::SpeedOfSound;
        double p = 0.0;
        for (std::size_t k = 0; k < freqs.size(); ++k) {
            std::complex<double> beam = 0.0;
            for (std::size_t m = 0; m < segment.size(); ++m)
                beam += spectra[m][k] * std::polar(1.0, 2.0 * Pi * freqs[k] * tauStep * micIndex[m]);
            p += std::norm(beam);
        }
        power[static_cast<std::size_t>(d + 90)] = p;
        peak = std::max(peak, p);
    }
    // A tenth of the peak gives -10 dB. Zero power never reaches log10, and a silent segment comes
    // out at FloorDb throughout.
    for (double& p : power) p = peak > 0.0 && p > 0.0 ? std::max(FloorDb, 10.0 * std::log10(p / peak)) : FloorDb;
    return power;
}

std::string RenderSceneSvg(const ScenePlotData& plot) {
    const double rowHeight = plot.rows.size() > 8 ? 34.0 : 56.0;
    const double waveBottom = Top + rowHeight * static_cast<double>(plot.rows.size());
    // The right-hand panel needs 300 units below Top whatever the row count: four rows end at 302,
    // so 378 counts and the height is 448.
    const double height = std::max(waveBottom, Top + 300.0) + 70.0;
    // One peak scales all rows, so their levels can be compared; silence uses 1 to avoid 0/0.
    double peak = 0.0;
    for (const auto& row : plot.rows)
        for (double v : row.wave) peak = std::max(peak, std::fabs(v));
    if (peak == 0.0) peak = 1.0;
    std::string s =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + F(Width, 0) + "\" height=\"" + F(height, 0) +
        "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    s += "<text x=\"20\" y=\"26\" font-size=\"16\">" + Escape(plot.title) + "</text>\n";
    s += "<text x=\"20\" y=\"46\" fill=\"#555\">" + Escape(plot.subtitle) + "</text>\n";
    s += "<text x=\"" + F(WaveLeft, 0) +
         "\" y=\"68\">Output of each microphone; ticks: each source's expected arrival</text>\n";
    // Rows are expected to have equal lengths: ticks in each row are placed by the length of the
    // first.
    const std::size_t samples = plot.rows.empty() ? 0 : plot.rows[0].wave.size();
    for (std::size_t r = 0; r < plot.rows.size(); ++r) {
        const ScenePlotRow& row = plot.rows[r];
        const double y = Top + rowHeight * (static_cast<double>(r) + 0.5);
        s += "<text x=\"20\" y=\"" + F(y + 4) + "\">Mic[" + std::to_string(row.mic) + "]</text>\n";
        s += Trace(row.wave, WaveLeft, WaveRight, y, rowHeight * 0.42, peak);
        for (const SceneArrival& a : row.arrivals) {
            // The `samples` test must come first: at 0, the unsigned samples - 1 would wrap to a
            // huge value. Arrivals outside the window are left out.
            if (samples < 2 || a.sample < 0 || a.sample > static_cast<double>(samples - 1)) continue;
            const double x = WaveLeft + (WaveRight - WaveLeft) * a.sample / static_cast<double>(samples - 1);
            s += "<line x1=\"" + F(x) + "\" y1=\"" + F(y - rowHeight * 0.45) + "\" x2=\"" + F(x) + "\" y2=\"" +
                 F(y + rowHeight * 0.45) + "\" stroke=\"" + Colour(a.source) + "\" stroke-width=\"1.5\"/>\n";
        }
    }
    s += "<text x=\"" + F(WaveLeft, 0) + "\" y=\"" + F(waveBottom + 18) + "\" fill=\"#555\">" +
         F(static_cast<double>(samples) / plot.rate * 1000.0, 1) + " ms window</text>\n";

    // The steered response: 0 dB at the top, FloorDb at the bottom.
    const double rTop = Top + 20.0, rBottom = Top + 280.0;
    s += "<text x=\"" + F(ResponseLeft, 0) + "\" y=\"68\">Delay-and-sum power over direction (dB)</text>\n";
    s += "<rect x=\"" + F(ResponseLeft) + "\" y=\"" + F(rTop) + "\" width=\"" + F(ResponseRight - ResponseLeft) +
         "\" height=\"" + F(rBottom - rTop) + "\" fill=\"none\" stroke=\"#999\"/>\n";
    auto xOf = [&](double deg) { return ResponseLeft + (ResponseRight - ResponseLeft) * (deg + 90.0) / 180.0; };
    // FloorDb is negative, so the ratio grows from 0 to 1 downwards: -20 dB lands halfway, at y =
    // 228.
    auto yOf = [&](double db) { return rTop + (rBottom - rTop) * (db / FloorDb); };
    for (int deg = -90; deg <= 90; deg += 30)
        s += "<text x=\"" + F(xOf(deg) - 10) + "\" y=\"" + F(rBottom + 16) + "\" fill=\"#555\">" + std::to_string(deg) +
             "</text>\n";
    for (int db = 0; db >= -40; db -= 10)
        s += "<text x=\"" + F(ResponseLeft - 30) + "\" y=\"" + F(yOf(db) + 4) + "\" fill=\"#555\">" +
             std::to_string(db) + "</text>\n";
    // Colours go by position, so trueDirections must be in the order that SceneArrival::source
    // counts.
    for (std::size_t i = 0; i < plot.trueDirections.size(); ++i)
        s += "<line x1=\"" + F(xOf(plot.trueDirections[i])) + "\" y1=\"" + F(rTop) + "\" x2=\"" +
             F(xOf(plot.trueDirections[i])) + "\" y2=\"" + F(rBottom) + "\" stroke=\"" +
             Colour(static_cast<int32_t>(i)) + "\" stroke-dasharray=\"4,3\"/>\n";
    // Any other size, such as an empty response, leaves the axes without a curve.
    if (plot.responseDb.size() == 181) {
        std::string points;
        for (int d = -90; d <= 90; ++d)
            points += F(xOf(d)) + "," + F(yOf(plot.responseDb[static_cast<std::size_t>(d + 90)])) + " ";
        s += "<polyline fill=\"none\" stroke=\"black\" stroke-width=\"1.5\" points=\"" + points + "\"/>\n";
    }
    s += "<text x=\"" + F(ResponseLeft, 0) + "\" y=\"" + F(rBottom + 36) + "\" fill=\"#555\">" +
         Escape(plot.responseNote) + "</text>\n";
    s += "<text x=\"" + F(ResponseLeft, 0) + "\" y=\"" + F(rBottom + 54) +
         "\" fill=\"#555\">dashed: each source's true direction</text>\n";
    s += "</svg>\n";
    return s;
}

}  // namespace kestrivox::tools
