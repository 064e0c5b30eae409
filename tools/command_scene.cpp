// kestrivox scene SCENE OUT [options]: several sources and sensor noise through
// one simulated array, with the ground truth beside the audio.
#include <cstdio>

#include "tools/cli_common.h"
#include "tools/commands.h"
#include "tools/scene_file.h"
#include "tools/scene_render.h"

namespace kestrivox::tools {

namespace {

void PrintHelp() {
    std::printf(
        "Usage: kestrivox scene SCENE OUT [--truth FILE] [--format FORMAT] [--align] [--module PATH] [-q]\n\n"
        "Renders the scene file SCENE: every source runs through its own instance of the effect with the\n"
        "scene's array, the outputs are summed with each source's gain and start time, and sensor noise\n"
        "is added at the SNR asked for. OUT has one channel per microphone. The ground truth goes to a\n"
        "JSON sidecar (default: OUT with its extension replaced by .truth.json): for each source its gain,\n"
        "start and the direction its effect reported on the direction pin after every host frame, and\n"
        "the noise's gain, seed and measured SNR. Outputs appear only when complete.\n\n"
        "%s\n"
        "Options:\n"
        "  --truth FILE        where the ground truth goes\n"
        "  --format FORMAT     float|double|pcm16|pcm24 (default float); PCM clips at full scale\n"
        "  --align             drop the fixed 1536-sample latency\n"
        "  --module PATH       the effect module (as for 'kestrivox process')\n"
        "  -q, --quiet         no progress bar\n"
        "  -h, --help          this help\n",
        SceneSchemaHelp());
}

}  // namespace

int RunScene(const std::vector<std::string>& args) {
    ParsedArgs parsed("scene", args,
                      {{"--truth", nullptr, "FILE"},
                       {"--format", nullptr, "FORMAT"},
                       {"--align", nullptr, nullptr},
                       {"--module", nullptr, "PATH"},
                       {"--quiet", "-q", nullptr},
                       {"--help", "-h", nullptr}});
    if (parsed.Has("--help")) {
        PrintHelp();
        return ExitOk;
    }
    const auto& names = parsed.positionals();
    if (names.size() < 2) throw UsageError("'kestrivox scene SCENE OUT' needs a scene file and an output file");
    if (names.size() > 2) throw UsageError("too many file names: '" + names[2] + "'");
    SceneJob job;
    job.scenePath = names[0];
    job.outputPath = names[1];
    job.truthPath = parsed.Value("--truth").value_or(DefaultTruthPath(job.outputPath));
    if (auto format = parsed.Choice("--format", {"float", "double", "pcm16", "pcm24"}))
        job.format = static_cast<SampleFormat>(*format);
    job.align = parsed.Has("--align");
    job.moduleOption = parsed.Value("--module");
    job.quiet = parsed.Has("--quiet");
    ContainerFor(job.outputPath, 1);  // an unknown extension is a usage error, found now
    if (job.truthPath == job.outputPath || job.truthPath == job.scenePath || job.outputPath == job.scenePath)
        throw UsageError("the scene, OUT and the truth file must be three different files");

    Scene scene = ReadScene(job.scenePath);
    RenderScene(scene, job);
    return ExitOk;
}

}  // namespace kestrivox::tools
