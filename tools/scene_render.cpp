/*
 * Mixes audio sources into one multichannel array recording and measures what it mixed.
 * RenderScene opens and checks the inputs, plans an engine per source and, when noise is wanted,
 * runs a first pass over microphone 0 alone to find the noise gain. The mixing pass then feeds
 * every engine the same frame of stream time, sums the outputs, adds the noise and writes, while
 * PlotCapture keeps excerpts for the drawing. LoadedSource carries the state both passes share:
 * its read counter mirrors the file position, so StartPass must run before each pass and frames
 * must be gathered in rising order.
 */
#include "tools/scene_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "host/effect_facts.h"
#include "host/split_plan.h"
#include "tools/array_engine.h"
#include "tools/array_session.h"
#include "tools/cli_common.h"
#include "tools/json_value.h"
#include "tools/progress_bar.h"
#include "tools/scene_plot.h"
#include "tools/sensor_noise.h"
#include "tools/svg_plot.h"
#include "tools/text_output.h"

namespace kestrivox::tools {

using host::EffectLatency;
using host::FlushLength;
using host::MicDelay;
using host::SpeedOfSound;

namespace {

// One source's input, effect and progress. `engine` is declared after `session`, so destruction in
// reverse order drops it while the session whose host it may run on still exists; keep that order.
struct LoadedSource {
    SceneSource spec;
    std::unique_ptr<InputFile> input;  // read a frame at a time
    int64_t length = 0;                // samples the file's header promises
    int64_t read = 0;                  // samples read in this pass (fewer than `length` for a truncated file)
    int64_t offset = 0;                // first scene sample of the source
    double gain = 1.0;
    std::unique_ptr<ArraySession> session;
    ArrayState state;
    host::SplitPlan plan;                 // one instance, or sub-arrays for delays beyond the filters' reach
    std::unique_ptr<ArrayEngine> engine;  // what the mixing pass feeds
    int64_t shift = 0;          // samples the source is fed late in the mixing pass, so every engine lags alike
    std::vector<double> track;  // direction pin after every frame
};

// The source's input for scene samples [pos, pos + frame), zeros outside it;
// frames come in order, so the file is read straight through.
void GatherFrame(LoadedSource& s, int64_t pos, std::vector<double>& in) {
    std::fill(in.begin(), in.end(), 0.0);
    const int64_t frame = static_cast<int64_t>(in.size());
    // `shift` is still 0 in the measuring pass; the mixing pass sets it before it gathers
    // anything, so one function serves both.
    const int64_t start = s.offset + s.shift;
    // With start 100, length 1000 and frame 64, the frame at 64 gets from = 100 and to = 128: 28
    // samples land at in[36] onward.
    const int64_t from = std::max<int64_t>(pos, start), to = std::min<int64_t>(pos + frame, start + s.length);
    // The counter must equal the place wanted in the file. After a short read it stays behind for
    // good, so later frames remain zero instead of playing samples at the wrong time.
    if (to > from && s.read == from - start) s.read += ReadFull(*s.input, in.data() + (from - pos), to - from);
}

// An input nothing has been read from is left alone, so one that cannot rewind still works when
// there was no measuring pass.
void StartPass(LoadedSource& s) {
    if (s.read == 0) return;
    s.input->Rewind();
    s.read = 0;
}

// The microphone count is a parameter because the measuring pass asks for 1 where the real
// sessions ask for the scene's count.
ArrayRequest RequestFor(const Scene& scene, const SceneSource& source, int32_t mics) {
    ArrayRequest r;
    r.mics = mics;
    r.spacing = scene.spacing;
    r.direction = source.direction;
    r.sweep = source.sweep;
    r.serial = scene.serial;
    return r;
}

// Samples after a source's end until its delayed signal has come out; with a
// sweep the largest delay any direction reaches (end-fire) counts.
int64_t SourceFlush(const LoadedSource& s, int32_t rate) {
    const double direction = s.spec.sweep == "None" ? s.state.direction : 90.0;
    return FlushLength(s.state.mics, s.state.spacing, direction, rate);
}

// Mixed sources on microphone 0 over scene samples [skip, total): one single-
// microphone effect per source (microphone 0's filter does not depend on the
// direction or the spacing), so the noise can be scaled before the real pass.
double MicZeroEnergy(const Scene& scene, std::vector<LoadedSource>& sources, const ArraySession& sibling, int32_t rate,
                     int64_t skip, int64_t total) {
    std::vector<std::unique_ptr<ArraySession>> probes;
    for (const LoadedSource& s : sources) {
        probes.push_back(std::make_unique<ArraySession>(sibling, scene.frame, rate));
        probes.back()->Apply(RequestFor(scene, s.spec, 1), false);
        probes.back()->host().SetLogging(false);
        probes.back()->host().Reset();
    }
    std::vector<double> in(static_cast<std::size_t>(scene.frame)), mix(in.size());
    double energy = 0.0;
    for (LoadedSource& s : sources) StartPass(s);
    // Whole frames are processed even when the last one reaches past `total`; the energy loop
    // below cuts the excess off.
    for (int64_t pos = 0; pos < total; pos += scene.frame) {
        std::fill(mix.begin(), mix.end(), 0.0);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            GatherFrame(sources[i], pos, in);
            probes[i]->host().Process(in.data(), scene.frame);
            std::span<const double> out = probes[i]->host().MicOutput(0);
            for (std::size_t t = 0; t < mix.size(); ++t) mix[t] += sources[i].gain * out[t];
        }
        // Only samples that will be written count. With skip 1000 and frame 512, the frame at 0
        // adds nothing and the frame at 512 starts counting at sample 1000.
        for (int64_t t = std::max(pos, skip); t < std::min<int64_t>(pos + scene.frame, total); ++t)
            energy += mix[static_cast<std::size_t>(t - pos)] * mix[static_cast<std::size_t>(t - pos)];
    }
    return energy;
}

// Energy of microphone 0's noise at gain 1 over [skip, total). The stream has the same seed,
// microphone and colour as in the mixing pass, so this sums the very values that pass will scale,
// and the gain derived from it fits this noise rather than noise on average.
double NoiseEnergy(const SceneNoise& noise, int64_t skip, int64_t total) {
    NoiseStream stream(noise.seed, 0, noise.colour);
    std::vector<double> block(4096);
    double energy = 0.0;
    // The block length may differ from the scene's frame because a value depends on its sample
    // index, not on how the reads are cut up.
    for (int64_t pos = 0; pos < total; pos += static_cast<int64_t>(block.size())) {
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(block.size()), total - pos);
        stream.Next(block.data(), n);
        for (int64_t t = std::max(pos, skip); t < pos + n; ++t)
            energy += block[static_cast<std::size_t>(t - pos)] * block[static_cast<std::size_t>(t - pos)];
    }
    return energy;
}

// Builds the JSON sidecar piece by piece. It must run after the mixing pass, which fills each
// source's `read` and `track`, and after the measured SNR is stored in the report.
std::string Truth(const Scene& scene, const SceneJob& job, const std::vector<LoadedSource>& sources, int32_t rate,
                  int64_t frames, const SceneReport& report, double signalRms, double noiseRms) {
    std::string t = "{\n";
    t += "  \"scene\": " + JsonQuote(job.scenePath) + ",\n";
    t += "  \"output\": " + JsonQuote(job.outputPath) + ",\n";
    t += "  \"rate\": " + std::to_string(rate) + ",\n";
    t += "  \"frames\": " + std::to_string(frames) + ",\n";
    // Count and spacing come from the first source's state, as every session was asked for the
    // same ones; the list must not be empty.
    t += "  \"mics\": " + std::to_string(sources.front().state.mics) + ",\n";
    t += "  \"spacing_m\": " + JsonNumber(sources.front().state.spacing) + ",\n";
    t += std::string("  \"layout\": \"") + (scene.serial ? "serial" : "parallel") + "\",\n";
    t += "  \"speed_of_sound_m_s\": " + JsonNumber(SpeedOfSound) + ",\n";
    // With `align` the written file begins EffectLatency samples into the scene, so no latency is
    // left to report.
    t += "  \"latency_samples\": " + std::to_string(job.align ? 0 : EffectLatency) + ",\n";
    t += "  \"frame\": " + std::to_string(scene.frame) + ",\n";
    // Direction entries are per host frame; entry k describes the frame whose
    // first input sample is k * frame (scene time, before any alignment).
    t += "  \"sources\": [\n";
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const LoadedSource& s = sources[i];
        // `samples` is the count read in the mixing pass, not the one the header promised, so a
        // truncated file shows up here.
        t += "    {\"file\": " + JsonQuote(s.spec.file) +
             ", \"channel\": " + std::to_string(s.spec.channel.value_or(1)) +
             ", \"gain_db\": " + JsonNumber(s.spec.gainDb) + ", \"gain\": " + JsonNumber(s.gain) +
             ", \"start_s\": " + JsonNumber(s.spec.start) + ", \"start_sample\": " + std::to_string(s.offset) +
             ", \"samples\": " + std::to_string(s.read) + ", \"sweep\": " + JsonQuote(s.spec.sweep) +
             ", \"direction_deg\": [";
        // The comma goes before each entry but the first, so an empty track still gives a valid
        // empty array.
        for (std::size_t k = 0; k < s.track.size(); ++k) t += (k ? "," : "") + JsonNumber(s.track[k]);
        t += "]}";
        t += i + 1 < sources.size() ? ",\n" : "\n";
    }
    t += "  ],\n";
    if (scene.noise) {
        t += std::string("  \"noise\": {\"type\": \"") + (scene.noise->colour == NoiseColour::Pink ? "pink" : "white") +
             "\", \"seed\": " + std::to_string(scene.noise->seed) + ", \"snr_db\": " + JsonNumber(scene.noise->snrDb) +
             ", \"gain\": " + JsonNumber(report.noiseGain) + ", \"rms_mic0\": " + JsonNumber(noiseRms) +
             ", \"signal_rms_mic0\": " + JsonNumber(signalRms) +
             ", \"measured_snr_db\": " + JsonNumber(report.measuredSnrDb) + "}\n";
    } else {
        t += "  \"noise\": null\n";
    }
    t += "}\n";
    return t;
}

constexpr int32_t PlotRowLimit = 16;
constexpr int64_t PlotLead = 48;
// The plotted window has a length between these two, unless the output itself ends sooner.
constexpr int64_t PlotMinWindow = 4096, PlotMaxWindow = 48000;
constexpr int64_t ResponseLength = 8192;
constexpr int32_t ResponseMicLimit = 64;
constexpr double ResponseLowHz = 200.0;

// What the plot keeps of the output while it streams past: a window around
// the first arrivals on a few microphones, and a segment of up to 64 evenly
// spaced microphones for the steered response.
struct PlotCapture {
    // rows[r] names the microphone whose samples go to window[r]; segmentMics and segment pair up
    // the same way. Both ranges are half-open and in scene samples.
    std::vector<int32_t> rows;
    int64_t windowStart = 0, windowEnd = 0;
    std::vector<std::vector<double>> window;
    std::vector<int32_t> segmentMics;
    int64_t segmentStart = 0, segmentEnd = 0;
    std::vector<std::vector<double>> segment;

    // Appends the part of this frame that falls into either range. Samples are only pushed at the
    // end, so frames must arrive in order without gaps or repeats, or index i would no longer mean
    // sample windowStart + i.
    void Keep(const std::vector<double>& mix, int32_t mics, int64_t pos, int64_t frame) {
        for (int64_t t = std::max(pos, windowStart); t < std::min(pos + frame, windowEnd); ++t)
            for (std::size_t r = 0; r < rows.size(); ++r)
                window[r].push_back(mix[static_cast<std::size_t>((t - pos) * mics + rows[r])]);
        for (int64_t t = std::max(pos, segmentStart); t < std::min(pos + frame, segmentEnd); ++t)
            for (std::size_t r = 0; r < segmentMics.size(); ++r)
                segment[r].push_back(mix[static_cast<std::size_t>((t - pos) * mics + segmentMics[r])]);
    }
};

// Chooses both ranges before the mixing pass, because the output is never held as a whole and
// cannot be searched afterwards.
PlotCapture PlanPlot(const std::vector<LoadedSource>& sources, int32_t mics, int64_t skip, int64_t total) {
    PlotCapture c;
    c.rows = PlottedMics(mics, PlotRowLimit);
    int64_t first = total, last = 0;
    double reach = 0.0;
    for (const LoadedSource& s : sources) {
        // An arrival here is the start plus the latency, before any delay between microphones;
        // `reach` adds the delay of the farthest microphone to the window's end.
        first = std::min(first, s.offset + EffectLatency);
        last = std::max(last, s.offset + EffectLatency);
        reach = std::max(reach, std::fabs(MicDelay(mics - 1, s.state.spacing, s.state.direction, s.input->rate())));
    }
    // If the only source arrives at 2000 with a reach of 10, skip is 0 and the output is long, the
    // window starts at 1952 and ends at max(4058, 6048) = 6048.
    c.windowStart = std::clamp<int64_t>(first - PlotLead, skip, total);
    c.windowEnd = std::min<int64_t>(
        {total, std::max<int64_t>(last + static_cast<int64_t>(reach) + 2048, c.windowStart + PlotMinWindow),
         c.windowStart + PlotMaxWindow});
    c.window.resize(c.rows.size());
    // Rounded up so that at most 64 microphones remain: 64 give stride 1, while 65 give stride 2
    // and keep 33.
    const int32_t stride = (mics + ResponseMicLimit - 1) / ResponseMicLimit;
    for (int32_t m = 0; m < mics; m += stride) c.segmentMics.push_back(m);
    // The length never exceeds total - skip, so total - length is at least skip and the clamp
    // below has its bounds in order. The segment starts at the latest arrival, when every source
    // has begun, or earlier if the output ends too soon for that.
    const int64_t length = std::min<int64_t>(ResponseLength, total - skip);
    c.segmentStart = std::clamp<int64_t>(last, skip, total - length);
    c.segmentEnd = c.segmentStart + length;
    c.segment.resize(c.segmentMics.size());
    return c;
}

// Turns the kept excerpts into the drawing. Call it after the mixing pass, when the excerpts and
// the direction tracks are complete.
std::string PlotSvg(const PlotCapture& c, const std::vector<LoadedSource>& sources, int32_t mics, int32_t rate,
                    int32_t frame, bool align) {
    ScenePlotData plot;
    const ArrayState& state = sources.front().state;
    plot.title = "kestrivox scene: " + std::to_string(sources.size()) +
                 (sources.size() == 1 ? " source, " : " sources, ") + std::to_string(mics) +
                 (mics == 1 ? " microphone " : " microphones ") + JsonNumber(state.spacing) + " m apart";
    plot.subtitle = align ? "latency removed (--align)" : "outputs include the 1536-sample latency";
    plot.rate = rate;
    // Direction of a source at scene sample t. With frame 512, t = 1300 reads entry 2. Times
    // before the scene use the first entry, times past the end the last, and an empty track falls
    // back to the direction in the state.
    const auto frameAt = [&](const LoadedSource& s, int64_t t) {
        const auto k = static_cast<std::size_t>(std::max<int64_t>(0, t) / frame);
        return s.track.empty() ? s.state.direction : s.track[std::min(k, s.track.size() - 1)];
    };
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        ScenePlotRow row;
        row.mic = c.rows[r];
        row.wave = c.window[r];
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const LoadedSource& s = sources[i];
            const double direction = frameAt(s, s.offset);
            // Markers count from windowStart, which is index 0 of row.wave. They use the direction
            // at the source's start, so a sweep is marked only for its first arrival.
            row.arrivals.push_back(
                {static_cast<int32_t>(i), static_cast<double>(s.offset + EffectLatency - c.windowStart) +
                                              MicDelay(row.mic, s.state.spacing, direction, rate)});
        }
        plot.rows.push_back(std::move(row));
    }
    // segmentMics runs from 0 in even steps, so its second entry is the stride.
    const int32_t stride = c.segmentMics.size() > 1 ? c.segmentMics[1] : 1;
    double high = 0.45 * rate;
    if (state.spacing > 0.0) {
        // Above this frequency the kept microphones are more than half a wavelength apart and a
        // steered response can show false peaks. A stride of 2 halves the limit. It is applied
        // only above 400 Hz, so the band from 200 Hz keeps some width; otherwise the top stays at
        // 0.45 * rate, which is 21600 Hz at 48000.
        const double alias = SpeedOfSound / (2.0 * state.spacing * stride);
        if (alias > 2.0 * ResponseLowHz) high = std::min(high, alias);
    }
    plot.responseDb = SteeredResponse(c.segment, c.segmentMics, state.spacing, rate, ResponseLowHz, high);
    // A sweeping source has no single direction over the segment, so the one at its midpoint
    // stands for it.
    const int64_t middle = (c.segmentStart + c.segmentEnd) / 2;
    for (const LoadedSource& s : sources) plot.trueDirections.push_back(frameAt(s, middle));
    plot.responseNote = JsonNumber(std::round(ResponseLowHz)) + " to " + JsonNumber(std::round(high)) + " Hz, " +
                        std::to_string(c.segmentMics.size()) + " microphones, " +
                        JsonNumber(std::round(static_cast<double>(c.segmentEnd - c.segmentStart) / rate * 1000.0)) +
                        " ms from " + JsonNumber(std::round(static_cast<double>(c.segmentStart) / rate * 1000.0)) +
                        " ms";
    return RenderSceneSvg(plot);
}

}  // namespace

// Only a dot inside the file name counts: "out/take.wav" gives "out/take.truth.json", while
// "v1.2/take" keeps its whole path and gives "v1.2/take.truth.json". A name that begins with its
// only dot, as in "out/.wav", is not cut either.
std::string DefaultTruthPath(const std::string& outputPath) {
    std::size_t slash = outputPath.rfind('/');
    std::size_t dot = outputPath.rfind('.');
    std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
                           ? outputPath.substr(0, dot)
                           : outputPath;
    return stem + ".truth.json";
}

// Checks, plans, measures, mixes and commits, in that order. The refusals for inputs, geometry,
// file size and silence all come before the writer is opened. Failures are thrown as RuntimeError.
SceneReport RenderScene(const Scene& scene, const SceneJob& job) {
    // Every source is read and checked before any effect is loaded.
    std::vector<LoadedSource> sources;
    // When the scene sets no rate, the first source's rate becomes the scene's. Nothing is
    // resampled, so every other source has to match it.
    std::optional<int32_t> rate = scene.rate;
    for (std::size_t i = 0; i < scene.sources.size(); ++i) {
        const SceneSource& spec = scene.sources[i];
        LoadedSource s;
        s.spec = spec;
        try {
            s.input = std::make_unique<InputFile>(spec.file, spec.channel);
        } catch (const RuntimeError& e) {
            // The reader speaks of the tool's option; a scene names the field.
            std::string text = e.what();
            if (auto at = text.find("--channel K"); at != std::string::npos) text.replace(at, 11, "\"channel\"");
            throw RuntimeError("scene: sources[" + std::to_string(i) + "]: " + text);
        }
        const std::string where = "scene: sources[" + std::to_string(i) + "]: " + s.input->name();
        if (!rate) rate = s.input->rate();
        if (s.input->rate() != *rate)
            throw RuntimeError(where + " is at " + std::to_string(s.input->rate()) + " Hz, the scene at " +
                               std::to_string(*rate) + " Hz (resample it first)");
        s.length = s.input->promisedLength();
        // A source that does not know its length says -1. Noise adds the need to rewind, since the
        // measuring pass reads each file before the mixing pass reads it again.
        if (s.length < 0 || (scene.noise && !s.input->CanRewind()))
            throw RuntimeError(where + " must be a file whose header gives its length (not a pipe)");
        // At 48000 Hz a start of 0.5 s becomes sample 24000; below, a gain of -20 dB becomes a
        // factor of 0.1.
        s.offset = std::llround(spec.start * *rate);
        s.gain = std::pow(10.0, spec.gainDb / 20.0);
        sources.push_back(std::move(s));
    }

    SceneReport report;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // Only the first session locates the module; the later ones are built from it, so source 0
        // must be set up first.
        sources[i].session = i == 0 ? std::make_unique<ArraySession>(LocateModule(job.moduleOption), scene.frame, *rate)
                                    : std::make_unique<ArraySession>(*sources[0].session, scene.frame, *rate);
        // From here on the geometry is taken from the state Apply returns, not from the request.
        sources[i].state = sources[i].session->Apply(RequestFor(scene, sources[i].spec, scene.mics), true);
        // Delays beyond the filters' window run on sub-arrays; what cannot run is refused now.
        const ArrayState& st = sources[i].state;
        host::ArrayGeometry geometry;
        geometry.mics = st.mics;
        geometry.spacing = st.spacing;
        geometry.directionDeg = st.direction;
        geometry.rate = *rate;
        geometry.sweeping = st.sweepValue != 0;
        geometry.frameSize = scene.frame;
        std::string error;
        // The plan is stored with its source and later decides between a split engine and a plain
        // one; its extraLatency also sets how late the source is fed.
        if (host::PlanArray(geometry, host::DefaultMemoryLimit(), sources[i].plan, error) != host::PlanStatus::Ok)
            throw RuntimeError("scene: sources[" + std::to_string(i) + "]: " + error);
    }
    const int32_t mics = sources.front().state.mics;

    // `total` counts from scene sample 0 and includes the skipped part. A duration of 2 s at 48000
    // Hz gives total = 96000 + skip, so 96000 samples are written with or without `align`.
    const int64_t skip = job.align ? EffectLatency : 0;
    int64_t total = 0;
    if (scene.duration) {
        total = skip + std::llround(*scene.duration * *rate);
    } else {
        // The output lasts until the latest source has finished, its delayed tail included.
        for (const LoadedSource& s : sources) total = std::max(total, s.offset + s.length + SourceFlush(s, *rate));
    }
    if (total <= skip) throw RuntimeError("scene: the output would hold no samples");

    int container = ContainerFor(job.outputPath, mics);
    // Sixty seconds at 48000 Hz on 64 microphones with 4-byte samples come to 737280000 bytes,
    // reported as 737 MB.
    const int64_t bytes = (total - skip) * mics * BytesPerSample(job.format);
    if (ContainerHas32BitSize(container) && bytes > Max32BitContainerBytes)
        throw RuntimeError("'" + job.outputPath + "' would need " + std::to_string(bytes / 1000000) +
                           " MB, more than this file type holds; write a .w64, .rf64 or .caf file");

    double signalEnergy = 0.0, noiseEnergy = 0.0;
    if (scene.noise) {
        signalEnergy = MicZeroEnergy(scene, sources, *sources[0].session, *rate, skip, total);
        // The negated comparison refuses NaN as well as zero.
        if (!(signalEnergy > 0.0))
            throw RuntimeError("scene: the sources are silent on microphone 0, so no noise level gives an SNR");
        noiseEnergy = NoiseEnergy(*scene.noise, skip, total);
        // Scaling by g multiplies energy by g * g, hence the root. With signal energy 400, noise
        // energy 100 and 20 dB asked for, g = sqrt(400 / 10000) = 0.2; the added noise then has
        // energy 4, a hundredth of the signal's.
        report.noiseGain = std::sqrt(signalEnergy / (noiseEnergy * std::pow(10.0, scene.noise->snrDb / 10.0)));
    }

    AudioWriter writer(job.outputPath, mics, *rate, job.format);
    TextOutput truth(job.truthPath);
    std::unique_ptr<TextOutput> plotFile;
    PlotCapture capture;
    if (job.plotPath) {
        plotFile = std::make_unique<TextOutput>(*job.plotPath);
        capture = PlanPlot(sources, mics, skip, total);
    }

    // Stays empty without noise, which turns the noise loop of the mixing pass into a no-op.
    std::vector<NoiseStream> noise;
    if (scene.noise)
        for (int32_t m = 0; m < mics; ++m) noise.emplace_back(scene.noise->seed, m, scene.noise->colour);

    const int32_t frame = scene.frame;
    const auto frameSize = static_cast<std::size_t>(frame);
    std::vector<double> in(frameSize), mix(frameSize * static_cast<std::size_t>(mics)), block(frameSize);
    // A split array's outputs lag its plan's extra latency; the pass runs `lead` samples (whole frames)
    // ahead of the scene, each source fed late by what its own engine lags less, and drops them.
    int64_t lag = 0;
    for (const LoadedSource& s : sources) lag = std::max(lag, s.plan.extraLatency);
    // Rounded up to whole frames: a lag of 700 with frame 512 gives a lead of 1024. The source
    // that lags 700 is then fed 324 samples late and one without extra latency 1024 late, so both
    // line up at stream sample 1024, which is scene sample 0.
    const int64_t lead = (lag + frame - 1) / frame * frame;
    for (LoadedSource& s : sources) {
        // Takes the file back to its start if the measuring pass has read from it.
        StartPass(s);
        s.session->host().SetLogging(false);
        s.session->host().Reset();
        s.track.reserve(static_cast<std::size_t>(total / frame + 1));
        s.shift = lead - s.plan.extraLatency;
        if (s.plan.split) {
            std::string error;
            std::unique_ptr<host::SplitArray> split =
                host::SplitArray::Create(s.session->module(), s.plan, s.state.serial, error);
            if (!split) throw RuntimeError("scene: " + error);
            s.engine = std::make_unique<SplitEngine>(std::move(split), frame);
        } else {
            // An array that needs no split runs on the session's own host, so the session has to
            // stay alive for the whole pass.
            s.engine = std::make_unique<HostEngine>(s.session->host());
        }
    }
    double mixEnergy = 0.0, addedNoiseEnergy = 0.0;
    ProgressBar progress(total + lead, *rate, ProgressBar::Wanted(total, *rate, job.quiet));
    // `stream` counts what the engines are fed and starts `lead` samples before the scene, so it
    // runs `lead` samples longer than `total`.
    for (int64_t stream = 0; stream < total + lead; stream += frame) {
        // mix holds frame-major interleaved samples: mix[t * mics + m]; `pos` is in scene time
        const int64_t pos = stream - lead;
        std::fill(mix.begin(), mix.end(), 0.0);
        for (LoadedSource& s : sources) {
            GatherFrame(s, stream, in);
            s.engine->Process(in.data(), frame);
            for (int32_t m = 0; m < mics; ++m) {
                std::span<const double> out = s.engine->MicOutput(m);
                for (std::size_t t = 0; t < frameSize; ++t)
                    mix[t * static_cast<std::size_t>(mics) + static_cast<std::size_t>(m)] += s.gain * out[t];
            }
            // Frames before the scene are left out, so that entry k belongs to the scene frame
            // starting at k * frame.
            if (pos >= 0) s.track.push_back(s.engine->Direction());
        }
        progress.Update(stream + frame);
        // No noise is drawn in these frames either, so noise sample 0 falls on scene sample 0,
        // just as NoiseEnergy counted it.
        if (pos < 0) continue;  // ahead of the scene: nothing of it is out yet
        const int64_t first = std::max(pos, skip), last = std::min<int64_t>(pos + frame, total);
        // Microphone 0's signal energy is summed before the noise goes into `mix`; after that the
        // two could not be told apart.
        for (int64_t t = first; t < last; ++t) {
            double v = mix[static_cast<std::size_t>(t - pos) * static_cast<std::size_t>(mics)];
            mixEnergy += v * v;
        }
        for (int32_t m = 0; m < static_cast<int32_t>(noise.size()); ++m) {
            // A whole frame is drawn even if only part of it is written, which keeps every stream
            // in step with scene time.
            noise[static_cast<std::size_t>(m)].Next(block.data(), frame);
            for (std::size_t t = 0; t < frameSize; ++t) {
                double n = report.noiseGain * block[t];
                mix[t * static_cast<std::size_t>(mics) + static_cast<std::size_t>(m)] += n;
                if (m == 0 && static_cast<int64_t>(t) + pos >= first && static_cast<int64_t>(t) + pos < last)
                    addedNoiseEnergy += n * n;
            }
        }
        // Runs after the noise is added, so the plot shows the samples the writer gets.
        if (plotFile) capture.Keep(mix, mics, pos, frame);
        // A frame that lies wholly inside the skipped start has last <= first and writes nothing.
        // With skip 1000 and frame 512, the first write is the 24 samples from 1000 to 1023.
        if (last > first)
            writer.Write(mix.data() + static_cast<std::size_t>(first - pos) * static_cast<std::size_t>(mics),
                         last - first);
    }
    progress.Finish();

    // A source cut short by the scene's duration also has read < length, but its samples reach
    // `total`, so only files that ran out early are reported.
    for (const LoadedSource& s : sources)
        if (s.read < s.length && s.offset + s.read < total)
            Warn(s.input->name() + " promises " + std::to_string(s.length) + " frames but holds " +
                 std::to_string(s.read) + "; the rest of that source is silence");
    report.framesWritten = writer.framesWritten();
    // Both energies cover the same written samples of microphone 0, so their ratio needs no
    // division by a count.
    if (scene.noise) report.measuredSnrDb = 10.0 * std::log10(mixEnergy / addedNoiseEnergy);
    // Turns the energies into mean squares for the RMS values in the sidecar.
    const double written = static_cast<double>(std::max<int64_t>(1, total - skip));
    truth.Write(Truth(scene, job, sources, *rate, total - skip, report, std::sqrt(mixEnergy / written),
                      std::sqrt(addedNoiseEnergy / written)));
    if (plotFile) plotFile->Write(PlotSvg(capture, sources, mics, *rate, frame, job.align));
    // Every output is complete before any takes its name, so a failure leaves none in place.
    writer.Close();
    truth.Close();
    std::vector<PendingFile*> outputs = {&writer.file(), &truth.file()};
    if (plotFile) {
        plotFile->Close();
        outputs.push_back(&plotFile->file());
    }
    CommitAll(outputs);
    report.clippedSamples = writer.clippedSamples();
    if (report.clippedSamples > 0)
        Warn(std::to_string(report.clippedSamples) + " samples clipped at full scale in '" + job.outputPath + "' (" +
             SampleFormatName(job.format) + "); use --format float to keep them");
    return report;
}

}  // namespace kestrivox::tools
