// kestrivox scene SCENE OUT [options]: several sources and sensor noise through
// one simulated array, with the ground truth beside the audio.
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "tools/cli_common.h"
#include "tools/commands.h"
#include "tools/scene_file.h"
#include "tools/scene_render.h"

namespace kestrivox::tools {

namespace {

// Whether two names reach one file: by device and inode where both exist,
// else by the resolved folder and the name.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // stat follows links, so a symbolic or hard link counts as the file it leads to. When either
    // name does not exist, the comparison falls through to the paths. Devices get no exception
    // here: /dev/null given twice counts as one file.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    auto resolved = [](const std::string& path) {
        std::size_t slash = path.rfind('/');
        // Three cases: out.wav lies in ".", /out.wav in "/", and a/out.wav in "a".
        std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        char buffer[PATH_MAX];
        // Only the folder is resolved, because realpath fails on a file that does not exist yet. A
        // folder that can't be resolved is used as given. In the root folder the result starts
        // with two slashes, which does no harm as both names pass through the same steps.
        return (::realpath(folder.c_str(), buffer) ? std::string(buffer) : folder) + "/" + name;
    };
    return resolved(a) == resolved(b);
}

// The first %s takes the description of the scene format from SceneSchemaHelp. As this is a printf
// format, a literal percent sign needs doubling.
void PrintHelp() {
    std::printf(
        "Usage: kestrivox scene SCENE OUT [--truth FILE] [--plot FILE] [--format FORMAT] [--align]\n"
        "                       [--module PATH] [-q]\n\n"
        "Renders the scene file SCENE: every source runs through its own instance of the effect with the\n"
        "scene's array, the outputs are summed with each source's gain and start time, and sensor noise\n"
        "is added at the SNR asked for. OUT has one channel per microphone. The ground truth goes to a\n"
        "JSON sidecar (default: OUT with its extension replaced by .truth.json): for each source its gain,\n"
        "start and the direction its effect reported on the direction pin after every host frame, and\n"
        "the noise's gain, seed and measured SNR. Outputs appear only when complete.\n\n"
        "%s\n"
        "Options:\n"
        "  --truth FILE        where the ground truth goes\n"
        "  --plot FILE         write an SVG: the output around the sources' first arrivals with each\n"
        "                      source's expected arrival marked, and a delay-and-sum steered response\n"
        "                      (power over direction, from the output) with the true directions marked\n"
        "  --format FORMAT     float|double|pcm16|pcm24 (default float); PCM clips at full scale\n"
        "  --align             drop the fixed 1536-sample latency\n"
        "  --module PATH       the effect module (as for 'kestrivox process')\n"
        "  -q, --quiet         no progress bar\n"
        "  -h, --help          this help\n",
        SceneSchemaHelp());
}

}  // namespace

// Turns the arguments into a SceneJob, checks the names against each other, and only then reads
// the scene and renders it. A usage error therefore shows up before the scene file is parsed.
int RunScene(const std::vector<std::string>& args) {
    ParsedArgs parsed("scene", args,
                      {{"--truth", nullptr, "FILE"},
                       {"--plot", nullptr, "FILE"},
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
    // The default name is built from OUT, so the output path has to be set first. Going by the
    // help text, an OUT of mix.wav gives mix.truth.json.
    job.truthPath = parsed.Value("--truth").value_or(DefaultTruthPath(job.outputPath));
    job.plotPath = parsed.Value("--plot");
    // The position in this list is cast straight to SampleFormat, so the order of the names has to
    // follow the order of the enum's values. Without the option the job keeps its own default.
    if (auto format = parsed.Choice("--format", {"float", "double", "pcm16", "pcm24"}))
        job.format = static_cast<SampleFormat>(*format);
    job.align = parsed.Has("--align");
    job.moduleOption = parsed.Value("--module");
    job.quiet = parsed.Has("--quiet");
    ContainerFor(job.outputPath, 1);  // an unknown extension is a usage error, found now
    // The truth path is in the list even when it is the default, which catches a clash the user
    // did not type: a scene named mix.truth.json with OUT mix.wav.
    std::vector<std::string> files = {job.scenePath, job.outputPath, job.truthPath};
    if (job.plotPath) files.push_back(*job.plotPath);
    // Starting j at i + 1 compares each pair once and no file with itself: three pairs without a
    // plot, six with one.
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j)
            if (SameFile(files[i], files[j]))
                throw UsageError("'" + files[i] +
                                 "' is named twice: the scene, OUT, the truth and the plot must be "
                                 "different files");

    // Nothing has been written by this point, so a scene that can't be read leaves no output
    // behind.
    Scene scene = ReadScene(job.scenePath);
    RenderScene(scene, job);
    return ExitOk;
}

}  // namespace kestrivox::tools
