// Audio files through libsndfile: one channel of an input file as doubles, and
// a multichannel output file that appears only when it is complete.
#ifndef KESTRIVOX_TOOLS_AUDIO_FILES_H
#define KESTRIVOX_TOOLS_AUDIO_FILES_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/pending_file.h"

namespace kestrivox::tools {

struct InputAudio {
    std::vector<double> samples;  // the chosen channel; integer formats scaled to [-1, 1)
    int32_t rate = 0;
    int32_t channels = 0;         // in the file
    int32_t channel = 1;          // the one taken, from 1
};

// Reads channel `channel` (from 1) of `path`; a mono file needs no choice.
// Throws RuntimeError for a missing or unreadable file, a multichannel file
// without a channel choice, a channel the file lacks, and a file without samples.
InputAudio ReadInput(const std::string& path, std::optional<int32_t> channel);

enum class SampleFormat { Float, Double, Pcm16, Pcm24 };
const char* SampleFormatName(SampleFormat format);

// libsndfile's container for the extension of `path`; throws UsageError when
// the extension names none this tool writes. WAV files with more than two
// channels use the extensible header.
int ContainerFor(const std::string& path, int32_t channels);

class AudioWriter {
public:
    // Checks that the container holds `channels` channels of `format` (UsageError
    // if not) and opens a temporary file next to `path` (RuntimeError if not).
    AudioWriter(const std::string& path, int32_t channels, int32_t rate, SampleFormat format);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    // `frames` interleaved frames of `channels` doubles. PCM output clips at
    // full scale; the clipped samples are counted.
    void Write(const double* interleaved, int64_t frames);
    // Closes the file and gives it its final name.
    void Finish();

    int64_t clippedSamples() const { return clipped_; }
    int64_t framesWritten() const { return written_; }

private:
    std::unique_ptr<PendingFile> file_;
    void* sndfile_ = nullptr;  // SNDFILE*
    int32_t channels_;
    bool pcm_;
    int64_t clipped_ = 0;
    int64_t written_ = 0;
};

// Bytes a container with a 32-bit size field can hold (WAV, AIFF, AU).
inline constexpr int64_t Max32BitContainerBytes = 0xFFFFFFFFll - 4096;
bool ContainerHas32BitSize(int container);
int32_t BytesPerSample(SampleFormat format);

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_AUDIO_FILES_H
