// An array of any aperture on effect instances: the plan of split_plan.h run
// block by block. Every sub-array's instance is fed from one shared delay line
// of the input, through a two-microphone instance when the sub-array's first
// delay has a fraction; one plan that fits runs on one instance fed directly,
// so its samples are the effect's own.
#ifndef KESTRIVOX_HOST_SPLIT_ARRAY_H
#define KESTRIVOX_HOST_SPLIT_ARRAY_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/module_library.h"
#include "host/reference_host.h"
#include "host/split_plan.h"

namespace kestrivox::host {

class SplitArray {
public:
    // Loads every instance `plan` needs from `module` (which must outlive the
    // result), sets their properties (layout Serial when `serial`) and resets
    // the stream. Null with `error` set when an instance cannot be made or does
    // not keep the settings it was given. [allocates]
    static std::unique_ptr<SplitArray> Create(const ModuleLibrary& module, const SplitPlan& plan, bool serial,
                                              std::string& error);
    ~SplitArray();
    SplitArray(const SplitArray&) = delete;
    SplitArray& operator=(const SplitArray&) = delete;

    // Starts a new stream: instances reset, delay line cleared. [no allocation]
    void Reset();

    // Feeds `frames` input samples; microphone i's `frames` output samples go
    // to output[i * stride + n], on the effect's convention delayed by the
    // plan's extraLatency. False when an instance's pins no longer carry the
    // planned microphones (the output is then incomplete). [no allocation once a
    // frame of this length or longer has been processed; the first longer one
    // grows the buffers, keeping the stream]
    bool Process(const double* input, int32_t frames, double* output, int64_t stride);

    const SplitPlan& plan() const { return plan_; }
    int32_t mics() const { return plan_.geometry.mics; }

private:
    struct Stage {
        SubArrayPlan sub;
        std::unique_ptr<ReferenceHost> fraction;  // two microphones, mic 1 at sub.fraction; may be null
        std::unique_ptr<ReferenceHost> array;     // sub.micCount microphones; null for a lone microphone
    };

    SplitArray() = default;
    void Grow(int32_t frames);
    // Samples [position - delay, position - delay + frames) of the delay line into feed_.
    void ReadLine(int64_t delay, int32_t frames);

    SplitPlan plan_;
    std::vector<Stage> stages_;
    std::vector<double> line_;  // ring of the input; empty when nothing is delayed
    int64_t longestDelay_ = 0;
    std::size_t writePos_ = 0;
    std::vector<double> feed_;  // one sub-array's delayed input for the current call
    int32_t capacity_ = 0;      // longest frame the buffers hold
};

}  // namespace kestrivox::host

#endif  // KESTRIVOX_HOST_SPLIT_ARRAY_H
