// Audio files through libsndfile: one channel of an input file read in chunks,
// and a multichannel output file that appears only when it is complete.
#ifndef KESTRIVOX_TOOLS_AUDIO_FILES_H
#define KESTRIVOX_TOOLS_AUDIO_FILES_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/pending_file.h"
#include "tools/signal_source.h"

struct SF_INFO;  // libsndfile's header record

namespace kestrivox::tools {

// Channel `channel` (from 1) of an audio file, as doubles (integer formats
// scaled to [-1, 1)); a mono file needs no choice.
class InputFile : public SignalSource {
public:
    // Opens `path` and reads its header. Throws RuntimeError for a missing or
    // unreadable file, a multichannel file without a channel choice, a channel
    // the file lacks, and a header that promises no samples.
    InputFile(const std::string& path, std::optional<int32_t> channel);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // RuntimeError for a read error and for a sample that is not a finite number.
    int64_t Read(double* out, int64_t count) override;
    int64_t promisedLength() const override { return promised_; }
    bool CanRewind() const override { return seekable_; }
    void Rewind() override;
    int32_t rate() const override { return rate_; }
    const std::string& name() const override { return name_; }

private:
    void Start(const std::string& path, const ::SF_INFO& info, std::optional<int32_t> channel);

    void* sndfile_ = nullptr;  // SNDFILE*
    std::string name_;
    int32_t rate_ = 0;
    int32_t channels_ = 0;
    int32_t channel_ = 1;
    int64_t promised_ = -1;
    bool seekable_ = false;
    int64_t chunk_ = 1;          // frames per read
    std::vector<double> block_;  // one chunk of interleaved frames
};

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
    // full scale; the clipped samples are counted, and so are the samples that
    // are not finite numbers (float output of a very loud input).
    void Write(const double* interleaved, int64_t frames);
    // Completes and closes the file (RuntimeError on failure); `file()`'s
    // Commit then gives it its final name.
    void Close();
    PendingFile& file() { return *file_; }

    int64_t clippedSamples() const { return clipped_; }
    int64_t nonFiniteSamples() const { return nonFinite_; }
    int64_t framesWritten() const { return written_; }

private:
    std::unique_ptr<PendingFile> file_;
    void* sndfile_ = nullptr;  // SNDFILE*
    int32_t channels_;
    bool pcm_;
    bool float_;
    int64_t clipped_ = 0;
    int64_t nonFinite_ = 0;
    int64_t written_ = 0;
};

// Bytes a container with a 32-bit size field can hold (WAV, AIFF, AU).
inline constexpr int64_t Max32BitContainerBytes = 0xFFFFFFFFll - 4096;
bool ContainerHas32BitSize(int container);
int32_t BytesPerSample(SampleFormat format);

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_AUDIO_FILES_H
