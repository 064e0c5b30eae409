// What the streaming loop of `process` feeds: one host frame of input in,
// every microphone's frame out. The effect in the reference host is one such
// engine; another (an array split into parts, say) can take its place.
#ifndef KESTRIVOX_TOOLS_ARRAY_ENGINE_H
#define KESTRIVOX_TOOLS_ARRAY_ENGINE_H

#include <cstdint>
#include <span>

#include "host/reference_host.h"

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

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_ARRAY_ENGINE_H
