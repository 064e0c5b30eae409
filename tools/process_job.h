// One run of the array over a signal: the part `process` and `demo` share.
#ifndef KESTRIVOX_TOOLS_PROCESS_JOB_H
#define KESTRIVOX_TOOLS_PROCESS_JOB_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/split_plan.h"
#include "tools/array_session.h"
#include "tools/audio_files.h"
#include "tools/cli_common.h"
#include "tools/signal_source.h"

namespace kestrivox::tools {

inline constexpr int32_t DefaultFrame = 1024;
inline constexpr int32_t MaxFrame = 1 << 20;
// What --mics takes: the effect clamps a count in int32's range to 1..500 and says so.
inline constexpr const char* MicsRange = "a count of microphones, 1 to 500 (the effect clamps other counts)";

struct ProcessJob {
    std::unique_ptr<SignalSource> input;  // read once (twice with a plot); its rate is the output's
    std::string outputPath;
    std::optional<std::string> plotPath;
    std::optional<std::string> trackPath;
    std::optional<std::string> moduleOption;
    ArrayRequest array;
    int32_t frame = DefaultFrame;
    SampleFormat format = SampleFormat::Float;
    bool align = false;
    bool quiet = false;
};

struct ProcessReport {
    ArrayState state;
    std::string modulePath;
    int64_t framesWritten = 0;
    int64_t clippedSamples = 0;
    int64_t nonFiniteSamples = 0;  // infinities and NaNs written
    int64_t inputFrames = 0;       // read from the input
    int64_t promisedFrames = -1;   // what its header said, -1 when it said nothing
    double delayStep = 0.0;        // samples between neighbouring microphones
    bool wholeDelays = true;
    int64_t flush = 0;     // samples fed after the input
    host::SplitPlan plan;  // how the array ran: one instance, or sub-arrays
};

// Loads the module, sets the array, streams the input (then the flush) through
// Process frame by frame, reading and writing a chunk at a time, and writes
// the output, the direction track and the plot; each file appears only when
// everything succeeded.
ProcessReport RunProcessJob(const ProcessJob& job);

// The largest aperture ((mics - 1) x spacing, metres) whose delays the
// filters hold (-512 to 511 samples) with the source at `directionDeg`;
// infinite when the source is broadside (no delays).
double MaxHeldAperture(double directionDeg, int32_t rate);

// The options `process` and `demo` share, and reading them into a job.
std::vector<OptionSpec> ArrayOptionSpecs();
void ReadArrayOptions(const ParsedArgs& args, ProcessJob& job);
// The help text of those options, with the defaults of the command.
struct ArrayDefaults {
    int32_t mics = 4;
    double spacing = 0.01;
    double direction = 0.0;
    bool summary = false;  // the command prints a summary (-q hides it)
};
std::string ArrayOptionsHelp(const ArrayDefaults& defaults);

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_PROCESS_JOB_H
