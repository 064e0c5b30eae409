// kestrivox demo: the built-in test signal through an 8-microphone array at
// 30 degrees, written with its plot, saying what was done.
#include <cstdio>

#include "host/effect_facts.h"
#include "tools/commands.h"
#include "tools/distinct_files.h"
#include "tools/process_job.h"
#include "tools/test_signal.h"

namespace kestrivox::tools {

namespace {

constexpr int32_t DemoMics = 8;
constexpr double DemoDirection = 30.0;
constexpr double DemoSpacing = 0.1;
constexpr const char* DemoOutput = "kestrivox-demo.wav";
constexpr const char* DemoPlot = "kestrivox-demo.svg";

void PrintHelp() {
    std::printf(
        "Usage: kestrivox demo [options]\n\n"
        "Runs a built-in test signal (%s)\n"
        "through an array of %d microphones %g m apart with the source at %g degrees, and writes\n"
        "the output (one channel per microphone) and a plot of it into the current folder.\n\n"
        "  -o, --output FILE   the output file (default %s)\n"
        "  --plot FILE         the plot (default %s)\n"
        "  --no-plot           write no plot\n\n"
        "%s",
        DemoSignalDescription(DemoRate).c_str(), DemoMics, DemoSpacing, DemoDirection, DemoOutput, DemoPlot,
        ArrayOptionsHelp(ArrayDefaults{DemoMics, DemoSpacing, DemoDirection, true}).c_str());
}

}  // namespace

int RunDemo(const std::vector<std::string>& args) {
    std::vector<OptionSpec> specs = ArrayOptionSpecs();
    specs.push_back({"--output", "-o", "FILE"});
    specs.push_back({"--no-plot", nullptr, nullptr});
    ParsedArgs parsed("demo", args, specs);
    if (parsed.Has("--help")) {
        PrintHelp();
        return ExitOk;
    }
    if (!parsed.positionals().empty())
        throw UsageError("the demo takes no file names ('" + parsed.positionals()[0] +
                         "'); use --output FILE and --plot FILE");
    if (parsed.Has("--no-plot") && parsed.Has("--plot")) throw UsageError("--plot and --no-plot contradict");

    ProcessJob job;
    job.array.mics = DemoMics;
    job.array.direction = DemoDirection;
    job.array.spacing = DemoSpacing;
    ReadArrayOptions(parsed, job);  // the user's values replace the demo's
    if (!job.array.mics) job.array.mics = DemoMics;
    if (!job.array.direction) job.array.direction = DemoDirection;
    if (!job.array.spacing) job.array.spacing = DemoSpacing;
    job.outputPath = parsed.Value("--output").value_or(DemoOutput);
    if (!parsed.Has("--no-plot")) job.plotPath = parsed.Value("--plot").value_or(DemoPlot);
    ContainerFor(job.outputPath, 1);
    RefuseSharedFiles({{"the --output file", job.outputPath},
                       {"the --plot file", job.plotPath},
                       {"the --direction-track file", job.trackPath}});
    job.input = std::make_unique<MemorySource>(MakeDemoSignal(DemoRate), DemoRate, "the demo signal");

    ProcessReport report = RunProcessJob(job);
    if (job.quiet) return ExitOk;
    const ArrayState& s = report.state;
    std::printf("kestrivox demo: %s\n", DemoSignalDescription(DemoRate).c_str());
    std::printf("  module:  %s\n", report.modulePath.c_str());
    std::printf("  array:   %d microphone%s, %g m apart, source at %g degrees, %s layout, sweep %s\n", s.mics,
                s.mics == 1 ? "" : "s", s.spacing, s.direction, s.serial ? "Serial" : "Parallel", s.sweepName.c_str());
    std::printf("  delays:  %.4g samples (%.4g ms) between neighbouring microphones, %.4g samples at Mic[%d]\n",
                report.delayStep, report.delayStep * 1000.0 / DemoRate, report.delayStep * (s.mics - 1), s.mics - 1);
    std::printf("  latency: %lld samples%s; %lld samples of silence fed after the input\n",
                static_cast<long long>(host::EffectLatency), job.align ? " (removed with --align)" : "",
                static_cast<long long>(report.flush));
    std::printf("  wrote %s: %d channels, %s, %lld frames (%.3f s) at %d Hz\n", job.outputPath.c_str(), s.mics,
                SampleFormatName(job.format), static_cast<long long>(report.framesWritten),
                static_cast<double>(report.framesWritten) / DemoRate, DemoRate);
    if (job.plotPath) std::printf("  wrote %s\n", job.plotPath->c_str());
    if (job.trackPath) std::printf("  wrote %s\n", job.trackPath->c_str());
    return ExitOk;
}

}  // namespace kestrivox::tools
