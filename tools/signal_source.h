// Where `process` takes its input from, a chunk at a time, so memory stays
// bounded whatever the input's length: a channel of an audio file, or a
// signal already in memory (the demo's).
#ifndef KESTRIVOX_TOOLS_SIGNAL_SOURCE_H
#define KESTRIVOX_TOOLS_SIGNAL_SOURCE_H

#include <cstdint>
#include <string>
#include <vector>

namespace kestrivox::tools {

class SignalSource {
public:
    virtual ~SignalSource() = default;
    // Up to `count` samples into `out`; fewer only at the end, 0 after it.
    // Throws RuntimeError when the source cannot be read.
    virtual int64_t Read(double* out, int64_t count) = 0;
    // Samples the source says it holds (a file's header); the samples read may
    // be fewer. -1 when the source does not say.
    virtual int64_t promisedLength() const = 0;
    // Whether Rewind can start over (not for a pipe).
    virtual bool CanRewind() const = 0;
    // Back to the first sample; RuntimeError when that fails.
    virtual void Rewind() = 0;
    virtual int32_t rate() const = 0;
    // The source as messages name it: "'take.wav'", "the demo signal".
    virtual const std::string& name() const = 0;
};

// A signal held in memory.
class MemorySource : public SignalSource {
public:
    MemorySource(std::vector<double> samples, int32_t rate, std::string name)
        : samples_(std::move(samples)), rate_(rate), name_(std::move(name)) {}
    int64_t Read(double* out, int64_t count) override;
    int64_t promisedLength() const override { return static_cast<int64_t>(samples_.size()); }
    bool CanRewind() const override { return true; }
    void Rewind() override { position_ = 0; }
    int32_t rate() const override { return rate_; }
    const std::string& name() const override { return name_; }

private:
    std::vector<double> samples_;
    int32_t rate_;
    std::string name_;
    std::size_t position_ = 0;
};

// Reads until `count` samples or the end; returns the number read.
int64_t ReadFull(SignalSource& source, double* out, int64_t count);

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_SIGNAL_SOURCE_H
