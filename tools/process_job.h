// One run of the array over a signal: the part `process` and `demo` share.
#ifndef KESTRIVOX_TOOLS_PROCESS_JOB_H
#define KESTRIVOX_TOOLS_PROCESS_JOB_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/array_session.h"
#include "tools/audio_files.h"
#include "tools/cli_common.h"

namespace kestrivox::tools {

inline constexpr int32_t DefaultFrame = 1024;
inline constexpr int32_t MaxFrame = 1 << 20;

struct ProcessJob {
    std::vector<double> input;
    int32_t rate = 48000;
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
    double delayStep = 0.0;  // samples between neighbouring microphones
    bool wholeDelays = true;
    int64_t flush = 0;       // samples fed after the input
};

// Loads the module, sets the array, streams the input (then the flush) through
// Process frame by frame, and writes the output, the direction track and the
// plot; each file appears only when everything succeeded.
ProcessReport RunProcessJob(const ProcessJob& job);

// The options `process` and `demo` share, and reading them into a job.
std::vector<OptionSpec> ArrayOptionSpecs();
void ReadArrayOptions(const ParsedArgs& args, ProcessJob& job);
// The help text of those options.
const char* ArrayOptionsHelp();

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_PROCESS_JOB_H
