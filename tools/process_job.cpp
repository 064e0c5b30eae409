/*
 * Runs one input signal through the simulated microphone array and writes a multichannel audio
 * file, with an optional direction track and SVG plot. ReadArrayOptions fills the ProcessJob from
 * the command line; RunProcessJob applies it to a session, plans the geometry, opens the outputs,
 * then feeds fixed-size frames through an ArrayEngine until the input and its tail are out.
 * Positions in the loop count engine output samples, before the latency and the split array's lag
 * are taken off. The plot needs a look through the input beforehand and impulse probes afterwards;
 * the files take their final names together at the end.
 */
#include "tools/process_job.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>

#include "host/effect_facts.h"
#include "host/split_plan.h"
#include "tools/array_engine.h"
#include "tools/progress_bar.h"
#include "tools/svg_plot.h"
#include "tools/text_output.h"

namespace kestrivox::tools {

namespace {

constexpr int32_t PlotRowLimit = 16;
constexpr int64_t PlotMaxWindow = 4096;
constexpr int64_t PlotLead = 48;    // samples shown before the earliest expected onset
constexpr int64_t PlotTrail = 208;  // and after the latest
constexpr double OnsetFraction = 0.25;
constexpr int64_t ScanChunk = 8192;          // samples per read when looking for the onset
constexpr int64_t WriteChunkValues = 65536;  // interleaved values per write, whatever the microphone count

// First sample reaching OnsetFraction of the peak; 0 for silence. Reads the
// source twice (the peak, then the onset) and leaves it at its start.
int64_t FirstOnset(SignalSource& source) {
    std::vector<double> chunk(ScanChunk);
    double peak = 0.0;
    for (int64_t got; (got = source.Read(chunk.data(), ScanChunk)) > 0;)
        for (int64_t i = 0; i < got; ++i) peak = std::max(peak, std::fabs(chunk[static_cast<std::size_t>(i)]));
    source.Rewind();
    if (peak == 0.0) return 0;
    int64_t onset = 0;
    for (int64_t pos = 0, got; (got = source.Read(chunk.data(), ScanChunk)) > 0; pos += got) {
        // The search stops at begin + got, since a short last read leaves samples of the previous
        // chunk behind it. With a peak of 0.8, the first sample of magnitude 0.2 or more is the
        // hit.
        auto hit = std::find_if(chunk.begin(), chunk.begin() + got,
                                [&](double v) { return std::fabs(v) >= OnsetFraction * peak; });
        if (hit != chunk.begin() + got) {
            onset = pos + (hit - chunk.begin());
            break;
        }
    }
    source.Rewind();
    return onset;
}

// Microphone filters: an impulse through a second effect of `mics` microphones
// at this spacing and direction; its second 1024-sample frame holds the taps.
std::vector<std::vector<double>> MeasureImpulses(const ArraySession& session, int32_t micCount, double spacing,
                                                 double direction, bool serial, const std::vector<int32_t>& mics,
                                                 int32_t rate) {
    ArraySession probe(session, 1024, rate);
    ArrayRequest request;
    request.mics = micCount;
    request.spacing = spacing;
    request.direction = direction;
    request.serial = serial;
    probe.Apply(request, false);
    probe.host().SetLogging(false);
    probe.host().Reset();
    std::vector<double> frame(1024, 0.0);
    frame[0] = 1.0;
    probe.host().Process(frame.data(), 1024);
    frame[0] = 0.0;
    // The impulse entered at sample 0 comes out after the 1536-sample latency plus the
    // microphone's delay, so in this second frame it sits at 1536 - 1024 = 512 plus the delay.
    // Delays from -512 to 511 thus land inside the 1024 samples.
    probe.host().Process(frame.data(), 1024);
    std::vector<std::vector<double>> taps;
    for (int32_t mic : mics) {
        std::span<const double> out = probe.host().MicOutput(mic);
        taps.emplace_back(out.begin(), out.end());
    }
    return taps;
}

// `v` with `digits` decimals, or in %g style for digits < 0.
std::string Number(double v, int digits = -1) {
    char text[64];
    if (digits < 0)
        std::snprintf(text, sizeof text, "%g", v);
    else
        std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

}  // namespace

double MaxHeldAperture(double directionDeg, int32_t rate) {
    const double perMetre = host::MicDelay(1, 1.0, directionDeg, rate);  // samples per metre of aperture
    if (perMetre == 0.0) return std::numeric_limits<double>::infinity();
    // The filters reach differently far to the two sides, hence two limits: 50 samples per metre
    // allow FilterWindowLimit / 50 metres, and -50 allow FilterHalfWidth / 50. The minus sign
    // keeps the result positive.
    return perMetre > 0 ? host::FilterWindowLimit / perMetre : static_cast<double>(host::FilterHalfWidth) / -perMetre;
}

ProcessReport RunProcessJob(const ProcessJob& job) {
    ProcessReport report;
    SignalSource& input = *job.input;
    const int32_t rate = input.rate();
    ArraySession session(LocateModule(job.moduleOption), job.frame, rate);
    report.modulePath = session.modulePath();
    report.state = session.Apply(job.array, true);
    // From here on the state the effect reports is used, not the request: a value the effect has
    // clamped must also shape the delays, the tail and the channel count.
    const ArrayState& s = report.state;
    host::ReferenceHost& host = session.host();
    // The main loop asks for the outputs of microphones 0 to mics - 1, so a different pin count is
    // refused before any of them is read.
    if (host.micCount() != s.mics)
        throw RuntimeError("the effect reports " + std::to_string(host.micCount()) + " microphone pins for " +
                           std::to_string(s.mics) + " microphones");

    report.delayStep = host::DelayStep(s.spacing, s.direction, rate);
    report.wholeDelays = host::WholeSampleDelays(s.mics, s.spacing, s.direction, rate);
    // A sweep can take the source anywhere, so its tail is the one of the widest direction.
    report.flush = s.sweepValue != 0 ? host::FlushLength(s.mics, s.spacing, 90.0, rate)
                                     : host::FlushLength(s.mics, s.spacing, s.direction, rate);
    // Delays beyond the filters' window are simulated by sub-arrays; what cannot run is refused here.
    host::ArrayGeometry geometry;
    geometry.mics = s.mics;
    geometry.spacing = s.spacing;
    geometry.directionDeg = s.direction;
    geometry.rate = rate;
    geometry.sweeping = s.sweepValue != 0;
    geometry.frameSize = job.frame;
    std::string planError;
    // Placed before the writers, so a geometry that cannot run is refused before any output is
    // opened.
    if (host::PlanArray(geometry, host::DefaultMemoryLimit(), report.plan, planError) != host::PlanStatus::Ok)
        throw RuntimeError(planError);
    const host::SplitPlan& plan = report.plan;
    if (s.sweepValue != 0) Warn("the source sweeps (" + s.sweepName + "); delays change during the output");

    // The length the header promises bounds the output; the type must hold it.
    const int64_t promised = input.promisedLength();
    const int64_t skip = job.align ? host::EffectLatency : 0;
    int container = ContainerFor(job.outputPath, s.mics);
    if (promised >= 0 && ContainerHas32BitSize(container)) {
        // The product is taken in long double, so it cannot overflow an integer. For example
        // 48,000,000 samples, a tail of 2,000, --align, 8 microphones and 4-byte samples make
        // (48,002,000 - 1,536) * 32 = 1,536,014,848 bytes.
        const long double bytes =
            static_cast<long double>(promised + report.flush - skip) * s.mics * BytesPerSample(job.format);
        if (bytes > static_cast<long double>(Max32BitContainerBytes))
            throw RuntimeError("'" + job.outputPath + "' would need " + Number(static_cast<double>(bytes / 1e9), 1) +
                               " GB for the " + std::to_string(promised) + " samples " + input.name() +
                               " promises, more than this file type holds; write a .w64, .rf64 or .caf file");
    }
    if (job.plotPath && !input.CanRewind())
        throw RuntimeError("--plot reads the input twice (to find its first onset), and " + input.name() +
                           " cannot be read again; leave out --plot or give a file");

    // Every destination is opened before the work starts, so a bad one fails fast.
    AudioWriter writer(job.outputPath, s.mics, rate, job.format);
    std::unique_ptr<TextOutput> track;
    if (job.trackPath) {
        track = std::make_unique<TextOutput>(*job.trackPath);
        track->Write("time_s,direction_deg\n");
    }
    std::unique_ptr<TextOutput> plotFile;
    if (job.plotPath) plotFile = std::make_unique<TextOutput>(*job.plotPath);

    // The plot window, in output samples before alignment.
    std::vector<int32_t> plotted = PlottedMics(s.mics, PlotRowLimit);
    // Must come before the main loop, which relies on the source standing at its start again.
    const int64_t onset = job.plotPath ? FirstOnset(input) : 0;
    // Both begin at 0, so the undelayed onset stays in view even when the delays all have the same
    // sign.
    double lowDelay = 0.0, highDelay = 0.0;
    for (int32_t mic : plotted) {
        double d = host::MicDelay(mic, s.spacing, s.direction, rate);
        lowDelay = std::min(lowDelay, d);
        highDelay = std::max(highDelay, d);
    }
    // With an onset at 1000, delays from 0 to 20 and no --align, the window runs from 1000 + 1536
    // + 0 - 48 = 2488 to 1000 + 1536 + 20 + 208 = 2764. The lower bound of skip keeps out samples
    // that --align drops.
    const int64_t windowStart =
        std::max<int64_t>(skip, onset + host::EffectLatency + static_cast<int64_t>(std::floor(lowDelay)) - PlotLead);
    const int64_t windowEnd =
        std::min<int64_t>(onset + host::EffectLatency + static_cast<int64_t>(std::ceil(highDelay)) + PlotTrail,
                          windowStart + PlotMaxWindow);
    std::vector<std::vector<double>> captured(plotted.size());

    // The main loop: one host frame per call, the input as it is read, then
    // silence; the end is known once the input runs out. A split array's
    // stream lags `lag` samples more: it runs that much longer, and they are dropped.
    host.SetLogging(false);
    host.Reset();
    // Declared after session, so the engine is destroyed first, while the session's module and
    // host still exist.
    std::unique_ptr<ArrayEngine> engineOwner;
    if (plan.split) {
        std::string error;
        std::unique_ptr<host::SplitArray> split = host::SplitArray::Create(session.module(), plan, s.serial, error);
        if (!split) throw RuntimeError(error);
        engineOwner = std::make_unique<SplitEngine>(std::move(split), job.frame);
    } else {
        engineOwner = std::make_unique<HostEngine>(host);
    }
    ArrayEngine& engine = *engineOwner;
    const int64_t lag = plan.extraLatency;
    const int32_t frame = job.frame;
    // Bounds the interleaving buffer: 500 microphones give 65536 / 500 = 131 rows per write, while
    // 8 would give 8192 and are held to the frame size.
    const int64_t rowsPerWrite = std::clamp<int64_t>(WriteChunkValues / s.mics, 1, frame);
    std::vector<double> in(static_cast<std::size_t>(frame), 0.0);
    std::vector<double> interleaved(static_cast<std::size_t>(rowsPerWrite) * static_cast<std::size_t>(s.mics));
    std::vector<std::span<const double>> outs(static_cast<std::size_t>(s.mics));
    const int64_t expected = promised >= 0 ? promised : 0;
    ProgressBar progress(expected + report.flush + lag, rate, ProgressBar::Wanted(expected, rate, job.quiet));
    bool inputEnded = false;
    int64_t inputLength = 0;
    // Unbounded until the first short read fixes it. With 2500 input samples, a tail of 2000, no
    // lag and frames of 1024, the third read gets 452, total becomes 4500, and the loop ends after
    // a fifth frame of which 404 samples count.
    int64_t total = INT64_MAX;
    for (int64_t pos = 0; pos < total; pos += frame) {
        int64_t got = inputEnded ? 0 : ReadFull(input, in.data(), frame);
        // Clears what the previous frame left in the buffer, which would otherwise be processed
        // again after a short read.
        std::fill(in.begin() + got, in.end(), 0.0);
        if (!inputEnded) {
            inputLength += got;
            // A short count is taken as the end of the input, so ReadFull has to fill the frame
            // whenever more is to come. An input that ends on a frame boundary is noticed by the
            // next read, which gets 0.
            if (got < frame) {
                inputEnded = true;
                total = inputLength + report.flush + lag;
                if (inputLength == 0)
                    throw RuntimeError(input.name() + " holds no samples; there is nothing to process");
            }
        }
        engine.Process(in.data(), frame);
        // The outputs belong to the frame just processed; they are fetched anew each time and used
        // up before the next Process call.
        for (int32_t m = 0; m < s.mics; ++m) outs[static_cast<std::size_t>(m)] = engine.MicOutput(m);

        const int64_t last = std::min(pos + frame, total);
        // Samples before skip + lag are dropped. With --align, no lag and frames of 1024, the
        // first frame writes nothing (1536 is past 1024) and the second begins at 1536, index 512
        // of its outputs.
        for (int64_t first = std::max(pos, skip + lag); first < last; first += rowsPerWrite) {
            const int64_t rows = std::min(rowsPerWrite, last - first);
            for (int64_t t = first; t < first + rows; ++t)
                for (int32_t m = 0; m < s.mics; ++m)
                    interleaved[static_cast<std::size_t>((t - first) * s.mics + m)] =
                        outs[static_cast<std::size_t>(m)][static_cast<std::size_t>(t - pos)];
            writer.Write(interleaved.data(), rows);
        }

        // Shifting by lag makes the first captured value output sample windowStart for a split
        // array too, which is why the plot's positions subtract windowStart alone.
        for (int64_t t = std::max(pos, windowStart + lag); t < std::min(last, windowEnd + lag); ++t)
            for (std::size_t r = 0; r < plotted.size(); ++r)
                captured[r].push_back(outs[static_cast<std::size_t>(plotted[r])][static_cast<std::size_t>(t - pos)]);
        // One line per frame, timed at the frame's start: at 48000 Hz and 1024 samples the second
        // line reads 0.021333.
        if (track) std::fprintf(track->stream(), "%.6f,%.10g\n", static_cast<double>(pos) / rate, engine.Direction());
        progress.Update(pos + frame);
    }
    progress.Finish();
    report.inputFrames = inputLength;
    report.promisedFrames = promised;

    if (plotFile) {
        PlotData plot;
        plot.title = "kestrivox: " + std::to_string(s.mics) + " microphones, " + Number(s.spacing) +
                     " m apart, source at " + Number(s.direction) + " degrees";
        plot.subtitle = Number(report.delayStep, 3) + " samples between neighbouring microphones; " +
                        (job.align ? "latency removed (--align)" : "outputs include the 1536-sample latency") +
                        (plan.split ? "; " + std::to_string(plan.subArrays.size()) +
                                          " sub-arrays, filters relative to each one's first microphone"
                                    : "");
        plot.rate = rate;
        plot.referenceOnset = static_cast<double>(onset + host::EffectLatency - windowStart);
        for (std::size_t r = 0; r < plotted.size(); ++r) {
            PlotRow row;
            row.mic = plotted[r];
            row.wave = std::move(captured[r]);
            double d = host::MicDelay(row.mic, s.spacing, s.direction, rate);
            row.expectedOnset = static_cast<double>(onset + host::EffectLatency - windowStart) + d;
            // A split array's filters are those of the microphone's sub-array (or of its
            // fraction, for a lone microphone): relative to the sub-array's first microphone.
            int32_t count = s.mics, index = row.mic;
            double spacing = s.spacing, direction = s.direction, relative = d;
            if (plan.split) {
                const host::SubArrayPlan* sub = &plan.subArrays.front();
                // Takes the last sub-array that starts at or before the microphone, which relies
                // on their ascending order. With starts at 0, 4 and 9, microphone 6 belongs to the
                // one at 4, as its index 2.
                for (const host::SubArrayPlan& candidate : plan.subArrays)
                    if (candidate.firstMic <= row.mic) sub = &candidate;
                index = row.mic - sub->firstMic;
                relative = d - sub->firstDelay;
                count = sub->micCount;
                if (!sub->arrayInstance) {
                    // A lone microphone's filter only delays by a fraction of a sample, which a
                    // pair reproduces: sound from 90 degrees needs that fraction of a sample to
                    // cover fraction * SpeedOfSound / rate metres, so microphone 1 of the pair
                    // shows the filter.
                    count = 2;
                    index = 1;
                    spacing = sub->fraction * host::SpeedOfSound / rate;
                    direction = 90.0;
                    relative = sub->fraction;
                }
            }
            row.impulse = std::move(MeasureImpulses(session, count, spacing, direction, s.serial, {index}, rate)[0]);
            // The 512 is the latency left over after the probe's first frame. A microphone delayed
            // by 700 samples whose sub-array starts at 600 is expected at 612.
            row.expectedTap = 512.0 + relative;
            plot.rows.push_back(std::move(row));
        }
        plotFile->Write(RenderSvg(plot));
    }

    // Every output is complete before any takes its name, so a failure leaves none in place.
    writer.Close();
    std::vector<PendingFile*> outputs = {&writer.file()};
    if (track) {
        track->Close();
        outputs.push_back(&track->file());
    }
    if (plotFile) {
        plotFile->Close();
        outputs.push_back(&plotFile->file());
    }
    CommitAll(outputs);
    report.framesWritten = writer.framesWritten();
    report.clippedSamples = writer.clippedSamples();
    report.nonFiniteSamples = writer.nonFiniteSamples();
    // The true length is known only after the loop, and a shortfall is no error: the output holds
    // the samples read and their tail.
    if (promised >= 0 && inputLength < promised)
        Warn(input.name() + " is shorter than its header says: " + std::to_string(promised) + " frames promised, " +
             std::to_string(inputLength) + " read; the output holds what was read");
    if (report.nonFiniteSamples > 0)
        Warn(std::to_string(report.nonFiniteSamples) + " samples in '" + job.outputPath +
             "' are not finite numbers (infinite or NaN): the input is too loud for " + SampleFormatName(job.format) +
             " samples; use --format double to keep them");
    if (report.clippedSamples > 0)
        Warn(std::to_string(report.clippedSamples) + " samples clipped at full scale in '" + job.outputPath + "' (" +
             SampleFormatName(job.format) + "); use --format float to keep them");
    return report;
}

// A null third field marks an option without a value. The names have to agree with those
// ReadArrayOptions asks for; --help is the one it does not read.
std::vector<OptionSpec> ArrayOptionSpecs() {
    return {
        {"--mics", nullptr, "N"},        {"--spacing", nullptr, "M"},     {"--direction", nullptr, "DEG"},
        {"--sweep", nullptr, "SPEED"},   {"--layout", nullptr, "LAYOUT"}, {"--frame", nullptr, "N"},
        {"--format", nullptr, "FORMAT"}, {"--align", nullptr, nullptr},   {"--direction-track", nullptr, "FILE"},
        {"--plot", nullptr, "FILE"},     {"--module", nullptr, "PATH"},   {"--quiet", "-q", nullptr},
        {"--help", "-h", nullptr},
    };
}

void ReadArrayOptions(const ParsedArgs& args, ProcessJob& job) {
    // The whole int32_t range is let through, because the effect itself limits the count to 1 to
    // 500 and the clamped value is reported.
    job.array.mics = args.Int("--mics", INT32_MIN, INT32_MAX, MicsRange);
    job.array.spacing = args.Double("--spacing");
    job.array.direction = args.Double("--direction");
    // The index of the choice picks the effect's spelling, so both lists must keep the same order:
    // 'slow' is 1 and becomes 'Slow'.
    if (auto sweep = args.Choice("--sweep", {"none", "slow", "medium", "fast"}))
        job.array.sweep = std::vector<std::string>{"None", "Slow", "Medium", "Fast"}[*sweep];
    if (auto layout = args.Choice("--layout", {"parallel", "serial"})) job.array.serial = *layout == 1;
    if (auto frame = args.Int("--frame", 1, MaxFrame)) job.frame = *frame;
    // The cast takes the position in this list as the enum value, so the list has to follow the
    // order of SampleFormat: 'pcm16' gives 2.
    if (auto format = args.Choice("--format", {"float", "double", "pcm16", "pcm24"}))
        job.format = static_cast<SampleFormat>(*format);
    job.align = args.Has("--align");
    job.trackPath = args.Value("--direction-track");
    job.plotPath = args.Value("--plot");
    job.moduleOption = args.Value("--module");
    job.quiet = args.Has("--quiet");
}

std::string ArrayOptionsHelp(const ArrayDefaults& defaults) {
    char array[1024];
    std::snprintf(array, sizeof array,
                  "Array (the effect's property panel; values the effect clamps are reported):\n"
                  "  --mics N            microphones, 1 to 500 (default %d)\n"
                  "  --spacing M         distance between neighbouring microphones in metres, 0 to 100 (default %g)\n"
                  "  --direction DEG     source direction in degrees, -90 to 90 (default %g)\n",
                  defaults.mics, defaults.spacing, defaults.direction);
    // Only the part with the defaults passes through a format string; the rest is appended as it
    // stands. The leading std::string turns the additions into string joins, which two literals
    // could not do.
    return std::string(array) +
           "  --sweep SPEED       none|slow|medium|fast: move the source by one degree every 25, 13 or 5\n"
           "                      blocks of 1024 samples, at any --frame (default none)\n"
           "  --layout LAYOUT     parallel (one output pin per microphone, default) or serial (one pin for\n"
           "                      all); the output file has one channel per microphone either way\n"
           "  Delays of any size: an array whose delays leave 256 samples runs as sub-arrays on effect\n"
           "  instances of their own, every output still 1536 samples plus its delay ('kestrivox info'\n"
           "  prints the plan); a sweep whose delays at 90 degrees leave -512 to 511 samples is refused.\n"
           "Processing and output:\n"
           "  --frame N           host frame size in samples, 1 to 1048576 (default 1024)\n"
           "  --format FORMAT     float|double|pcm16|pcm24 (default float); PCM clips at full scale and\n"
           "                      float turns infinite beyond 3.4e38: both are counted and warned of\n"
           "  --align             drop the fixed 1536-sample latency: Mic[0] lines up with the input\n"
           "  --direction-track FILE\n"
           "                      write the direction pin's value per frame as CSV (time_s,direction_deg)\n"
           "  --plot FILE         write an SVG of the outputs around the first onset, with each\n"
           "                      microphone's expected delay and its filter's impulse response (IN is\n"
           "                      read twice for it, so it must be a file, not a pipe)\n"
           "  --module PATH       the effect module (default: $KESTRIVOX_MODULE, then kestrivox.so,\n"
           "                      ../module/kestrivox.so or ../lib/kestrivox/kestrivox.so next to this program)\n" +
           std::string(defaults.summary ? "  -q, --quiet         no progress bar and no summary\n"
                                        : "  -q, --quiet         no progress bar\n") +
           "  -h, --help          this help\n";
}

}  // namespace kestrivox::tools
