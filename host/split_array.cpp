/*
 * Runs a split plan block by block on hosted effect instances and writes one row of samples per
 * microphone. Create turns each planned sub-array into a stage of up to two instances, then sizes
 * the buffers and clears the stream. Process stores the input in a ring shared by the stages; each
 * stage reads it at its own delay, adds its fraction and spreads the result over its microphones.
 * Process advances the write position after the last stage, because every stage measures its delay
 * from the start of the same block.
 */
#include "host/split_array.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/effect_facts.h"

namespace kestrivox::host {

namespace {

// The effect's property panel, by index.
constexpr int32_t PropMics = 0;       // int32
constexpr int32_t PropDirection = 1;  // double, degrees
constexpr int32_t PropLayout = 2;     // byte: 0 Parallel, 1 Serial
constexpr int32_t PropSpacing = 3;    // double, metres

std::unique_ptr<ReferenceHost> MakeInstance(const ModuleLibrary& module, const ArrayGeometry& g, int32_t mics,
                                            double spacing, double directionDeg, bool serial, std::string& error) {
    auto host = std::make_unique<ReferenceHost>();
    host->SetInitialSampleRate(g.rate);
    host->SetInitialFrameSize(std::max<int32_t>(g.frameSize, 1));
    if (!host->Load(module, error)) {
        error = "module '" + module.path() + "': " + error;
        return nullptr;
    }
    host->SetLogging(false);
    host->SetPropertyByte(PropLayout, serial ? 1 : 0);
    host->SetPropertyInt(PropMics, mics);
    host->SetPropertyDouble(PropSpacing, spacing);
    host->SetPropertyDouble(PropDirection, directionDeg);
    // The comparison is exact, so a value the effect clamps or rounds is refused. micCount comes
    // from the output pin table and shows that the pins followed the property.
    if (host->GetPropertyInt(PropMics) != mics || host->GetPropertyDouble(PropSpacing) != spacing ||
        host->GetPropertyDouble(PropDirection) != directionDeg || host->micCount() != mics) {
        error = "an effect instance does not keep " + std::to_string(mics) + " microphones " + std::to_string(spacing) +
                " m apart at " + std::to_string(directionDeg) + " degrees";
        return nullptr;
    }
    host->Reset();
    return host;
}

}  // namespace

std::unique_ptr<SplitArray> SplitArray::Create(const ModuleLibrary& module, const SplitPlan& plan, bool serial,
                                               std::string& error) {
    std::unique_ptr<SplitArray> made(new SplitArray());
    made->plan_ = plan;
    const ArrayGeometry& g = plan.geometry;
    for (const SubArrayPlan& sub : plan.subArrays) {
        Stage stage;
        stage.sub = sub;
        // The spacing is the delay formula solved for distance: a fraction of 0.25 at 48000 Hz
        // gives 0.25 x 343.7 / 48000 = 0.00179 m. This instance is Parallel whatever `serial`
        // says.
        if (sub.fractionInstance) {
            // Microphone 1 at 90 degrees lies rate x spacing / 343.7 samples behind microphone 0.
            stage.fraction = MakeInstance(module, g, 2, sub.fraction * SpeedOfSound / g.rate, 90.0, false, error);
            if (!stage.fraction) return nullptr;
        }
        if (sub.arrayInstance) {
            stage.array = MakeInstance(module, g, sub.micCount, g.spacing, g.directionDeg, serial, error);
            if (!stage.array) return nullptr;
        }
        made->longestDelay_ = std::max(made->longestDelay_, sub.lineDelay);
        made->stages_.push_back(std::move(stage));
    }
    made->Grow(std::max<int32_t>(g.frameSize, 1));
    made->Reset();
    return made;
}

SplitArray::~SplitArray() = default;

// The ring holds longestDelay_ + frames samples: one block plus the oldest history a stage reads
// with it. With an old ring of 8, longestDelay_ 3 and writePos_ 2, the kept samples lie at 7, 0
// and 1; they move to 0, 1 and 2, and writing goes on at 3.
void SplitArray::Grow(int32_t frames) {
    if (frames <= capacity_) return;
    feed_.assign(static_cast<std::size_t>(frames), 0.0);
    if (plan_.split) {
        // Keep the stream: the newest longestDelay_ samples move to the front of the longer ring.
        std::vector<double> longer(static_cast<std::size_t>(longestDelay_ + frames), 0.0);
        if (!line_.empty()) {
            const std::size_t size = line_.size(), keep = static_cast<std::size_t>(longestDelay_);
            for (std::size_t i = 0; i < keep; ++i) longer[i] = line_[(writePos_ + size - keep + i) % size];
        }
        line_ = std::move(longer);
        writePos_ = static_cast<std::size_t>(longestDelay_) % line_.size();
    }
    capacity_ = frames;
}

void SplitArray::Reset() {
    for (Stage& stage : stages_) {
        if (stage.fraction) stage.fraction->Reset();
        if (stage.array) stage.array->Reset();
    }
    std::fill(line_.begin(), line_.end(), 0.0);
    writePos_ = 0;
}

// Expects the current block to be in the ring already and writePos_ still at its start. With size
// 2024, writePos_ 100, delay 1000 and 1024 frames, start is 1124: 900 samples come from there to
// the end, then 124 from the front.
void SplitArray::ReadLine(int64_t delay, int32_t frames) {
    const std::size_t size = line_.size();
    std::size_t start = (writePos_ + size - static_cast<std::size_t>(delay) % size) % size;
    std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(frames), size - start);
    std::memcpy(feed_.data(), line_.data() + start, first * sizeof(double));
    std::memcpy(feed_.data() + first, line_.data(), (static_cast<std::size_t>(frames) - first) * sizeof(double));
}

bool SplitArray::Process(const double* input, int32_t frames, double* output, int64_t stride) {
    if (frames <= 0) return true;
    // Must come before the copies: it makes the ring at least one block long, so the input wraps
    // at most once and never overwrites itself.
    Grow(frames);
    const std::size_t count = static_cast<std::size_t>(frames);
    if (plan_.split) {
        // Gather: the call's input goes into the delay line, behind everything before it.
        const std::size_t size = line_.size();
        std::size_t first = std::min(count, size - writePos_);
        std::memcpy(line_.data() + writePos_, input, first * sizeof(double));
        std::memcpy(line_.data(), input + first, (count - first) * sizeof(double));
    }
    for (Stage& stage : stages_) {
        // Delay: the whole samples from the line, then the fraction through its instance.
        const double* feed = input;
        if (plan_.split) {
            ReadLine(stage.sub.lineDelay, frames);
            feed = feed_.data();
        }
        if (stage.fraction) {
            // Microphone 1 carries the fractional delay; microphone 0 is the undelayed reference.
            // From here `feed` points into this host's pin buffers, which the array instance, a
            // separate host, does not touch.
            stage.fraction->Process(feed, frames);
            std::span<const double> delayed = stage.fraction->MicOutput(1);
            if (delayed.size() < count) return false;
            feed = delayed.data();
        }
        // Emit: each microphone's samples from the sub-array's instance, or the lone feed.
        double* rows = output + stage.sub.firstMic * stride;
        // A lone microphone needs no array instance, since the line and the fraction already make
        // up its whole delay.
        if (!stage.array) {
            std::memcpy(rows, feed, count * sizeof(double));
            continue;
        }
        stage.array->Process(feed, frames);
        for (int32_t mic = 0; mic < stage.sub.micCount; ++mic) {
            std::span<const double> samples = stage.array->MicOutput(mic);
            if (samples.size() < count) return false;
            std::memcpy(rows + mic * stride, samples.data(), count * sizeof(double));
        }
    }
    if (plan_.split) writePos_ = (writePos_ + count) % line_.size();
    return true;
}

}  // namespace kestrivox::host
