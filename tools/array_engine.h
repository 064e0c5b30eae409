// What the streaming loop of `process` feeds: one host frame of input in,
// every microphone's frame out. The effect in the reference host is one such
// engine; another (an array split into parts, say) can take its place.
#ifndef KESTRIVOX_TOOLS_ARRAY_ENGINE_H
#define KESTRIVOX_TOOLS_ARRAY_ENGINE_H

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/reference_host.h"
#include "host/split_array.h"

namespace kestrivox::tools {

class ArrayEngine {
public:
    virtual ~ArrayEngine() = default;
    // One frame of `frame` input samples (the frame size the engine was made for).
    virtual void Process(const double* input, int32_t frame) = 0;
    virtual int32_t mics() const = 0;
    // Microphone `mic`'s output of the last frame; valid until the next Process.
    virtual std::span<const double> MicOutput(int32_t mic) const = 0;
    // The source direction after the last frame in degrees; NaN when unknown.
    virtual double Direction() const = 0;
};

// The effect as the reference host runs it.
class HostEngine : public ArrayEngine {
public:
    explicit HostEngine(host::ReferenceHost& host) : host_(host) {}
    void Process(const double* input, int32_t frame) override { host_.Process(input, frame); }
    int32_t mics() const override { return host_.micCount(); }
    std::span<const double> MicOutput(int32_t mic) const override { return host_.MicOutput(mic); }
    double Direction() const override { return host_.DirectionValue(); }

private:
    host::ReferenceHost& host_;
};

// An array split into sub-arrays on instances of their own (host/split_array.h);
// its outputs lag the plan's extraLatency beyond the effect's convention.
class SplitEngine : public ArrayEngine {
public:
    SplitEngine(std::unique_ptr<host::SplitArray> split, int32_t frame)
        : split_(std::move(split)),
          frame_(frame),
          out_(static_cast<std::size_t>(split_->mics()) * static_cast<std::size_t>(frame)) {}
    void Process(const double* input, int32_t frame) override { split_->Process(input, frame, out_.data(), frame_); }
    int32_t mics() const override { return split_->mics(); }
    std::span<const double> MicOutput(int32_t mic) const override {
        return std::span<const double>(out_).subspan(static_cast<std::size_t>(mic) * frame_, frame_);
    }
    double Direction() const override { return split_->plan().geometry.directionDeg; }

private:
    std::unique_ptr<host::SplitArray> split_;
    int32_t frame_;
    std::vector<double> out_;
};

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_ARRAY_ENGINE_H
