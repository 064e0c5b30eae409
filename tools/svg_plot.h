// The --plot picture: every plotted microphone's waveform over a short window
// around the first onset, each with its expected arrival marked, and beside
// it that microphone's filter impulse response as measured through the effect.
#ifndef KESTRIVOX_TOOLS_SVG_PLOT_H
#define KESTRIVOX_TOOLS_SVG_PLOT_H

#include <cstdint>
#include <string>
#include <vector>

namespace kestrivox::tools {

struct PlotRow {
    int32_t mic = 0;
    std::vector<double> wave;     // output samples from PlotData::windowStart on
    double expectedOnset = 0.0;   // where the input's onset should arrive, in window samples
    std::vector<double> impulse;  // the microphone's 1024 filter taps
    double expectedTap = 0.0;     // 512 + the microphone's delay
};

struct PlotData {
    std::string title;
    std::string subtitle;
    int32_t rate = 48000;
    double referenceOnset = 0.0;  // microphone 0's expected onset in window samples: x = 0 on the axis
    std::vector<PlotRow> rows;
};

// The whole SVG document.
std::string RenderSvg(const PlotData& plot);

// Which microphones to draw when there are many: at most `limit`, evenly
// spread, always the first and the last.
std::vector<int32_t> PlottedMics(int32_t mics, int32_t limit);

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_SVG_PLOT_H
