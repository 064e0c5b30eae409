// Rendering a scene: one effect instance per source, their outputs summed
// with each source's gain and start, then sensor noise scaled to the SNR
// asked for; the ground truth (what each effect reported on its direction
// pin, the gains, the noise level) goes to a JSON sidecar.
#ifndef KESTRIVOX_TOOLS_SCENE_RENDER_H
#define KESTRIVOX_TOOLS_SCENE_RENDER_H

#include <cstdint>
#include <optional>
#include <string>

#include "tools/audio_files.h"
#include "tools/scene_file.h"

namespace kestrivox::tools {

struct SceneJob {
    std::string scenePath;  // for the sidecar
    std::string outputPath;
    std::string truthPath;                // the sidecar
    std::optional<std::string> plotPath;  // an SVG of the output and a steered response
    std::optional<std::string> moduleOption;
    SampleFormat format = SampleFormat::Float;
    bool align = false;
    bool quiet = false;
};

struct SceneReport {
    int64_t framesWritten = 0;
    double noiseGain = 0.0;      // what multiplied the unit-variance noise
    double measuredSnrDb = 0.0;  // on microphone 0, over the written output
    int64_t clippedSamples = 0;
};

// The sidecar's default name: OUT with its extension replaced by ".truth.json".
std::string DefaultTruthPath(const std::string& outputPath);

// Renders `scene` into the job's files; each appears only when all are complete.
SceneReport RenderScene(const Scene& scene, const SceneJob& job);

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_SCENE_RENDER_H
