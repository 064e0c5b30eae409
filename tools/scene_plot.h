// The --plot picture of a scene: the array's output over a window around the
// sources' first arrivals, each source's expected arrival marked on every
// plotted microphone, and beside it a delay-and-sum steered response (power
// over direction, computed from the output) with the true directions marked.
#ifndef KESTRIVOX_TOOLS_SCENE_PLOT_H
#define KESTRIVOX_TOOLS_SCENE_PLOT_H

#include <cstdint>
#include <string>
#include <vector>

namespace kestrivox::tools {

struct SceneArrival {
    int32_t source = 0;   // colour index
    double sample = 0.0;  // in window samples
};

struct ScenePlotRow {
    int32_t mic = 0;
    std::vector<double> wave;
    std::vector<SceneArrival> arrivals;
};

struct ScenePlotData {
    std::string title;
    std::string subtitle;
    int32_t rate = 48000;
    std::vector<ScenePlotRow> rows;
    std::vector<double> responseDb;      // power at -90, -89, ..., 90 degrees, 0 dB at the peak
    std::vector<double> trueDirections;  // one per source, degrees
    std::string responseNote;            // the band and segment the response used
};

// Delay-and-sum power over directions -90..90 in 1-degree steps from
// `segment[m][n]` (microphones `micIndex[m]` of an array with `spacing`),
// summed over frequencies from `lowHz` to `highHz`; in dB below the peak.
std::vector<double> SteeredResponse(const std::vector<std::vector<double>>& segment,
                                    const std::vector<int32_t>& micIndex, double spacing, int32_t rate, double lowHz,
                                    double highHz);

std::string RenderSceneSvg(const ScenePlotData& plot);

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_SCENE_PLOT_H
