// The effect run directly through the reference host, in-process, as the
// reference the tool's files are compared with.
#ifndef KESTRIVOX_TESTS_TOOLS_DIRECT_REFERENCE_H
#define KESTRIVOX_TESTS_TOOLS_DIRECT_REFERENCE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/module_library.h"
#include "host/reference_host.h"

namespace kestrivox::testing {

// Feeds one input through the effect inside the test process and collects what every microphone
// puts out, giving the tool's files something to be compared with. `DirectRun` holds the array and
// stream settings, and `RunEffectDirect` opens the module, loads it into a host, applies the
// settings, resets and then pushes whole frames. A failure to open or load is reported to the
// running test and gives an empty result, so callers must check the size before indexing.
struct DirectRun {
    int32_t mics = 4;
    double spacing = 0.01;
    double direction = 0.0;
    bool serial = false;
    int32_t frame = 1024;
    int32_t rate = 48000;
};

// Every microphone's first `total` output samples for `input` followed by silence.
inline std::vector<std::vector<double>> RunEffectDirect(const DirectRun& run, const std::vector<double>& input,
                                                        int64_t total) {
    std::string error;
    auto module = host::ModuleLibrary::Open(KESTRIVOX_MODULE_PATH, error);
    if (module == nullptr) {
        ADD_FAILURE() << error;
        return {};
    }
    auto h = std::make_unique<host::ReferenceHost>();
    // Frame size and rate are given before `Load`, the panel settings after it.
    h->SetInitialFrameSize(run.frame);
    h->SetInitialSampleRate(run.rate);
    if (!h->Load(*module, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    // Property indices of the effect's panel.
    h->SetPropertyByte(2, run.serial ? 1 : 0);
    h->SetPropertyInt(0, run.mics);
    h->SetPropertyDouble(3, run.spacing);
    h->SetPropertyDouble(1, run.direction);
    h->SetLogging(false);
    // The reset follows the last setting and precedes the first frame, so no audio is processed
    // under a half-set array.
    h->Reset();
    std::vector<std::vector<double>> out(static_cast<std::size_t>(run.mics));
    std::vector<double> frame(static_cast<std::size_t>(run.frame));
    // The host always gets full frames, and only the copy out is cut at `total`: for 2500 samples
    // in frames of 1024 it runs three times and keeps 452 of the last. Past the end of `input` the
    // frame is filled with zeros.
    for (int64_t pos = 0; pos < total; pos += run.frame) {
        for (int32_t n = 0; n < run.frame; ++n)
            frame[n] = pos + n < static_cast<int64_t>(input.size()) ? input[static_cast<std::size_t>(pos + n)] : 0.0;
        h->Process(frame.data(), run.frame);
        for (int32_t m = 0; m < run.mics; ++m) {
            auto samples = h->MicOutput(m);
            for (int32_t n = 0; n < run.frame && pos + n < total; ++n) out[m].push_back(samples[n]);
        }
    }
    // The host goes before the module it was loaded from. The early returns keep the same order,
    // as locals are destroyed in reverse of their declaration.
    h.reset();
    return out;
}

}  // namespace kestrivox::testing

#endif  // KESTRIVOX_TESTS_TOOLS_DIRECT_REFERENCE_H
