// kestrivox process IN OUT [options]: an audio file through the simulated array.
#include <cstdio>

#include "tools/commands.h"
#include "tools/distinct_files.h"
#include "tools/process_job.h"

namespace kestrivox::tools {

namespace {

// This text is a printf format whose one %s takes the shared array options, so a literal percent
// sign added here has to be doubled. The delay formula in numbers: microphone 7 at 0.05 m spacing
// and 30 degrees lags by 7 * 0.05 * 0.5 / 343.7 s, about 0.509 ms.
void PrintHelp() {
    std::printf(
        "Usage: kestrivox process IN OUT [options]\n"
        "       kestrivox process [options]      (no input: the demo signal, see 'kestrivox demo --help')\n\n"
        "Reads IN (WAV, FLAC, AIFF, ... anything libsndfile reads), feeds it through the effect's Process\n"
        "in host frames at the file's sample rate, and writes OUT with one channel per microphone:\n"
        "channel i is the input as microphone i hears it, delayed by\n"
        "i * spacing * sin(direction) / 343.7 m/s relative to microphone 0, plus the effect's fixed\n"
        "latency of 1536 samples (remove it with --align). After the input, silence is fed until every\n"
        "microphone's delayed signal has come out: OUT holds the input length plus 1536 samples plus\n"
        "the largest delay (rounded up), plus 512 samples when the delays are fractional. With --sweep\n"
        "the source moves, so the flush is the one of the widest direction (90 degrees).\n\n"
        "IN is read and OUT written a chunk at a time: memory does not grow with the input's length.\n"
        "An OUT larger than its file type holds (WAV, AIFF and AU: 4 GB) is refused before IN is read,\n"
        "from the length IN's header gives.\n\n"
        "The type of OUT follows its extension: .wav, .flac (pcm16/pcm24 only), .aiff, .caf, .w64,\n"
        ".rf64, .au. OUT, the plot and the track are written under temporary names in their folders\n"
        "and renamed only when all are complete, so a failed run leaves none of them in place. A\n"
        "character device or FIFO (/dev/null, /dev/stdout, a named pipe) is written through; a folder\n"
        "or another special file is refused. IN, OUT, the plot and the track must be four different\n"
        "files (exit 2 otherwise).\n\n"
        "Input:\n"
        "  --channel K         use channel K (1 = first) of a multichannel input; required when IN has\n"
        "                      more than one channel\n"
        "  An input without samples is refused (exit 1): there is no signal to delay. An input shorter\n"
        "  than its header says is processed as far as it goes, with a warning giving both lengths.\n\n"
        "%s\n"
        "Examples:\n"
        "  kestrivox process speech.wav array.wav --mics 8 --spacing 0.05 --direction 30\n"
        "  kestrivox process take.flac out.flac --channel 2 --format pcm24 --align --plot onset.svg\n",
        ArrayOptionsHelp(ArrayDefaults{}).c_str());
}

}  // namespace

// The number of file names picks the path: none runs the demo signal, two run a file, and one or
// more than two are usage errors. The checks go from the cheapest to those that look at the file
// system, and the input is opened last.
int RunProcess(const std::vector<std::string>& args) {
    // Starts from the option list of the array commands, which is also where --help comes from,
    // and adds the two options below.
    std::vector<OptionSpec> specs = ArrayOptionSpecs();
    specs.push_back({"--channel", nullptr, "K"});
    specs.push_back({"--output", "-o", "FILE"});  // only for the demo signal
    ParsedArgs parsed("process", args, specs);
    if (parsed.Has("--help")) {
        PrintHelp();
        return ExitOk;
    }
    const auto& names = parsed.positionals();
    if (names.empty()) {
        // A channel can only be picked from a file, so this is refused here, before the demo takes
        // over.
        if (parsed.Has("--channel")) throw UsageError("--channel needs an input file");
        // The demo gets the untouched argument list and not the parsed result.
        return RunDemo(args);
    }
    if (names.size() == 1) throw UsageError("missing OUT: 'kestrivox process IN OUT [options]'");
    if (names.size() > 2) throw UsageError("too many file names: '" + names[2] + "'");
    if (parsed.Has("--output")) throw UsageError("--output is for the demo signal; name OUT after IN instead");

    ProcessJob job;
    ReadArrayOptions(parsed, job);  // every option is checked before any file is touched
    std::optional<int32_t> channel = parsed.Int("--channel", 1, INT32_MAX, "a channel number, 1 or more");
    job.outputPath = names[1];
    // Called for its exception alone; the result is dropped.
    ContainerFor(job.outputPath, 1);  // an unknown extension is a usage error, found now
    // Has to come before the input is opened and any output is begun. The plot and track paths are
    // optional, and unset ones are skipped by the check.
    RefuseSharedFiles({{"IN", names[0]},
                       {"OUT", job.outputPath},
                       {"the --plot file", job.plotPath},
                       {"the --direction-track file", job.trackPath}});

    // The job owns the open input from here on. An unset channel is passed on as unset, so that
    // InputFile can tell no choice from channel 1.
    job.input = std::make_unique<InputFile>(names[0], channel);
    // Failures leave as exceptions, so the line below is reached only when the job returns
    // normally.
    RunProcessJob(job);
    return ExitOk;
}

}  // namespace kestrivox::tools
