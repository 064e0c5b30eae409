/*
 * Reads one channel of an audio file as doubles and writes interleaved doubles to a new file, both
 * through libsndfile. On the input side the header is checked once at opening; after that Read
 * decodes blocks of whole frames into block_ and picks the chosen channel out of them. On the
 * output side the container and sample format are checked before a file is created, and samples
 * that the format cannot hold are counted as they pass. Close has to succeed before the pending
 * file is committed.
 */
#include "tools/audio_files.h"

#include <sndfile.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "tools/cli_common.h"

namespace kestrivox::tools {

namespace {

// Only a dot in the last path component counts: "Take.WAV" gives "wav", while "v1.2/take" gives an
// empty string because its dot comes before the slash.
std::string Extension(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

int SubtypeFor(SampleFormat format) {
    // With no default case, a compiler can warn about an enumerator that is not handled; the
    // return below is reached only by a value outside the enumeration.
    switch (format) {
        case SampleFormat::Float: return SF_FORMAT_FLOAT;
        case SampleFormat::Double: return SF_FORMAT_DOUBLE;
        case SampleFormat::Pcm16: return SF_FORMAT_PCM_16;
        case SampleFormat::Pcm24: return SF_FORMAT_PCM_24;
    }
    return SF_FORMAT_FLOAT;
}

const char* ContainerName(int container) {
    switch (container) {
        case SF_FORMAT_WAV: return "WAV";
        case SF_FORMAT_WAVEX: return "WAV";
        case SF_FORMAT_FLAC: return "FLAC";
        case SF_FORMAT_AIFF: return "AIFF";
        case SF_FORMAT_AU: return "AU";
        case SF_FORMAT_CAF: return "CAF";
        case SF_FORMAT_W64: return "W64";
        case SF_FORMAT_RF64: return "RF64";
        default: return "this";
    }
}

}  // namespace

const char* SampleFormatName(SampleFormat format) {
    switch (format) {
        case SampleFormat::Float: return "float";
        case SampleFormat::Double: return "double";
        case SampleFormat::Pcm16: return "pcm16";
        case SampleFormat::Pcm24: return "pcm24";
    }
    return "float";
}

int32_t BytesPerSample(SampleFormat format) {
    switch (format) {
        case SampleFormat::Float: return 4;
        case SampleFormat::Double: return 8;
        case SampleFormat::Pcm16: return 2;
        case SampleFormat::Pcm24: return 3;
    }
    return 4;
}

// W64, RF64 and CAF store 64-bit sizes and FLAC has no such size field, so they do not fall under
// this limit. The extensible WAV header is still a RIFF file and does.
bool ContainerHas32BitSize(int container) {
    return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_AIFF ||
           container == SF_FORMAT_AU;
}

namespace {
constexpr int32_t MaxFlacChannels = 8;
constexpr double FloatLimit = std::numeric_limits<float>::max();
// Values per read, whatever the channel count: memory does not grow with the input.
constexpr sf_count_t ReadChunkValues = 65536;
// A number after `key` and " : " on some line of libsndfile's log; nothing
// when no line has it.
std::optional<long long> LoggedNumber(const std::string& log, const std::string& key) {
    // A hit counts only at the start of the log or after a newline or space, so "data" inside a
    // longer word is passed over. Spaces and a colon must follow. For "data : 96000 (should be
    // 49956)" the conversion stops at the space after the first figure and gives 96000, the
    // header's own number.
    for (std::size_t at = 0; (at = log.find(key, at)) != std::string::npos; at += key.size()) {
        if (at != 0 && log[at - 1] != '\n' && log[at - 1] != ' ') continue;
        std::size_t colon = log.find_first_not_of(' ', at + key.size());
        if (colon == std::string::npos || log[colon] != ':') continue;
        char* end = nullptr;
        long long value = std::strtoll(log.c_str() + colon + 1, &end, 10);
        if (end != log.c_str() + colon + 1) return value;
    }
    return std::nullopt;
}

// The length the header promises. libsndfile trims a header's length to what
// the file holds and reports the trimmed one; its log keeps the header's
// figures: the data chunk's bytes ("data : 96000 (should be 49956)") with the
// block align for WAV-like files, the COMM chunk's frames for AIFF.
int64_t HeaderFrames(SNDFILE* file, int64_t frames) {
    std::string log(16384, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    log.resize(std::strlen(log.c_str()));
    int64_t promised = frames;
    // This remark marks a size that libsndfile corrected; without it the reported frame count
    // already is the header's.
    if (log.find("(should be") == std::string::npos) return promised;
    std::optional<long long> data = LoggedNumber(log, "data"), align = LoggedNumber(log, "Block Align");
    // With 96000 bytes promised and a block align of 2 this gives 48000 frames, although 49956
    // bytes hold only 24978. The maximum keeps the promise from falling below the reported count,
    // and the test on the align avoids a division by zero.
    if (data && align && *align > 0) promised = std::max<int64_t>(promised, *data / *align);
    if (std::optional<long long> comm = LoggedNumber(log, "Frames")) promised = std::max<int64_t>(promised, *comm);
    return promised;
}

}  // namespace

InputFile::InputFile(const std::string& path, std::optional<int32_t> channel) : name_("'" + path + "'") {
    struct stat st {};
    // Asking the system first gives its own reason for a missing or forbidden path, and lets a
    // directory be named as such.
    if (::stat(path.c_str(), &st) != 0) throw RuntimeError("cannot read '" + path + "': " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw RuntimeError("cannot read '" + path + "': it is a directory");
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) throw RuntimeError("cannot read '" + path + "': " + sf_strerror(nullptr));
    sndfile_ = file;
    // The destructor does not run when a constructor throws, so a header that Start rejects must
    // have its handle closed here.
    try {
        Start(path, info, channel);
    } catch (...) {
        sf_close(file);
        sndfile_ = nullptr;
        throw;
    }
}

void InputFile::Start(const std::string& path, const SF_INFO& info, std::optional<int32_t> channel) {
    rate_ = info.samplerate;
    channels_ = info.channels;
    seekable_ = info.seekable != 0;
    if (info.samplerate <= 0) throw RuntimeError("'" + path + "' has no valid sample rate");
    if (info.channels > 1 && !channel)
        throw RuntimeError("'" + path + "' has " + std::to_string(info.channels) +
                           " channels; choose one with --channel K (1 to " + std::to_string(info.channels) + ")");
    channel_ = channel.value_or(1);
    // Past this check channel_ lies between 1 and the channel count, which Read's indexing relies
    // on. It also rejects a count of zero, by which the chunk size below would be divided.
    if (channel_ < 1 || channel_ > info.channels)
        throw RuntimeError("'" + path + "' has no channel " + std::to_string(channel_) + " (it has " +
                           std::to_string(info.channels) + ")");
    if (info.frames <= 0) throw RuntimeError("'" + path + "' holds no samples; there is nothing to process");
    // A stream whose header gives no length reads as SF_COUNT_MAX frames.
    promised_ = info.frames == SF_COUNT_MAX ? -1 : HeaderFrames(static_cast<SNDFILE*>(sndfile_), info.frames);
    // With 6 channels a chunk is 65536 / 6 = 10922 frames, or 65532 values in block_. At least one
    // frame is kept per chunk.
    chunk_ = std::max<int64_t>(1, ReadChunkValues / channels_);
    block_.resize(static_cast<std::size_t>(chunk_) * static_cast<std::size_t>(channels_));
}

InputFile::~InputFile() {
    if (sndfile_ != nullptr) sf_close(static_cast<SNDFILE*>(sndfile_));
}

// Delivers at most one chunk however large `count` is, so a caller has to loop and advance by the
// returned number; 0 means the end of the file or a count that was not positive.
int64_t InputFile::Read(double* out, int64_t count) {
    auto* file = static_cast<SNDFILE*>(sndfile_);
    const sf_count_t want = std::min<sf_count_t>(count, chunk_);
    if (want <= 0) return 0;
    const sf_count_t got = sf_readf_double(file, block_.data(), want);
    // A short read can mean the end of the file or a failure, and only the error state tells them
    // apart.
    if (sf_error(file) != SF_ERR_NO_ERROR) throw RuntimeError("cannot read " + name_ + ": " + sf_strerror(file));
    for (sf_count_t f = 0; f < got; ++f) {
        // Frames are interleaved and channels count from 1: frame 2 of a 6-channel file, channel
        // 3, is value 2 * 6 + 3 - 1 = 14.
        const double x = block_[static_cast<std::size_t>(f * channels_ + channel_ - 1)];
        if (!std::isfinite(x)) throw RuntimeError(name_ + " holds samples that are not finite numbers");
        out[f] = x;
    }
    return got > 0 ? static_cast<int64_t>(got) : 0;
}

// Needs a seekable file, which CanRewind reports. sf_seek returns the new position, so anything
// but 0 is a failure.
void InputFile::Rewind() {
    if (sf_seek(static_cast<SNDFILE*>(sndfile_), 0, SEEK_SET) != 0)
        throw RuntimeError("cannot read " + name_ + " a second time: " + sf_strerror(static_cast<SNDFILE*>(sndfile_)));
}

int ContainerFor(const std::string& path, int32_t channels) {
    std::string ext = Extension(path);
    if (ext == "wav" || ext == "wave") return channels > 2 ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
    if (ext == "flac") return SF_FORMAT_FLAC;
    if (ext == "aif" || ext == "aiff" || ext == "aifc") return SF_FORMAT_AIFF;
    if (ext == "au" || ext == "snd") return SF_FORMAT_AU;
    if (ext == "caf") return SF_FORMAT_CAF;
    if (ext == "w64") return SF_FORMAT_W64;
    if (ext == "rf64") return SF_FORMAT_RF64;
    throw UsageError("cannot tell the output format from '" + path +
                     "'; name it .wav, .flac, .aiff, .caf, .w64, .rf64 or .au");
}

AudioWriter::AudioWriter(const std::string& path, int32_t channels, int32_t rate, SampleFormat format)
    : channels_(channels),
      pcm_(format == SampleFormat::Pcm16 || format == SampleFormat::Pcm24),
      float_(format == SampleFormat::Float) {
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    int container = ContainerFor(path, channels);
    info.format = container | SubtypeFor(format);
    info.channels = channels;
    info.samplerate = rate;
    // More channels do not fit FLAC in any sample format: the hint is another file type.
    if (container == SF_FORMAT_FLAC && channels > MaxFlacChannels)
        throw UsageError("FLAC files hold at most " + std::to_string(MaxFlacChannels) + " channels, not " +
                         std::to_string(channels) + "; write a .wav, .w64, .caf or .rf64 file");
    if (!sf_format_check(&info))
        throw UsageError(std::string(ContainerName(container)) + " files cannot hold " + std::to_string(channels) +
                         " channels of " + SampleFormatName(format) + " samples; choose another --format or " +
                         "file type");
    // Created only after the format checks, so a UsageError leaves no temporary file behind.
    file_ = std::make_unique<PendingFile>(path);
    // SF_FALSE leaves the descriptor with the PendingFile: sf_close will not close it, and file_
    // can still finish its own work afterwards.
    SNDFILE* file = sf_open_fd(file_->descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (file == nullptr) throw RuntimeError("cannot write '" + path + "': " + sf_strerror(nullptr));
    sndfile_ = file;
    // Clip rather than wrap around when a PCM sample is beyond full scale.
    if (pcm_) sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

// Runs before the members are destroyed, so libsndfile writes its last data while the descriptor
// is still open.
AudioWriter::~AudioWriter() {
    if (sndfile_ != nullptr) sf_close(static_cast<SNDFILE*>(sndfile_));
    // file_ removes the unfinished temporary.
}

void AudioWriter::Write(const double* interleaved, int64_t frames) {
    const int64_t n = frames * channels_;
    // Counts single values, not frames, so a stereo frame can add two. In PCM output 1.2 counts as
    // clipped and exactly 1.0 does not; an infinite value counts as non-finite only. A value of
    // 1e39 is non-finite for float output but passes uncounted for double.
    for (int64_t i = 0; i < n; ++i) {
        // Beyond the float range a float sample turns infinite when written.
        if (!std::isfinite(interleaved[i]) || (float_ && std::fabs(interleaved[i]) > FloatLimit))
            ++nonFinite_;
        else if (pcm_ && std::fabs(interleaved[i]) > 1.0)
            ++clipped_;
    }
    auto* file = static_cast<SNDFILE*>(sndfile_);
    sf_count_t done = sf_writef_double(file, interleaved, frames);
    if (done != frames) throw RuntimeError("cannot write '" + file_->finalPath() + "': " + sf_strerror(file));
    written_ += frames;
}

void AudioWriter::Close() {
    auto* file = static_cast<SNDFILE*>(sndfile_);
    // Cleared before anything can throw, so the destructor never closes the handle a second time
    // and a repeated Close does nothing.
    sndfile_ = nullptr;
    if (file == nullptr) return;
    sf_write_sync(file);
    int status = sf_close(file);
    // The handle is gone after sf_close, so the message has to come from the returned status.
    if (status != 0) throw RuntimeError("cannot write '" + file_->finalPath() + "': " + sf_error_number(status));
    file_->Close();
}

}  // namespace kestrivox::tools
