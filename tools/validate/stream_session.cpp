/*
 * Drives one loaded effect through the host while predicting what it must report and output.
 * Settings calls share one shape: read the message counter, call the effect, move the mirrored
 * settings and filters, then check the message, the property and, where they can change, the pins.
 * Process predicts the sweep's steps, runs the effect, feeds the same input to the stream model
 * cut at those steps, and only then compares. settings_, model_ and sweep_ have to move together,
 * or later checks fail for a change made earlier. Start or StartInjected must have succeeded
 * first, since the operations call straight into the loaded effect.
 */
#include "tools/validate/stream_session.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "host/allocation_probe.h"
#include "tools/validate/probe_support.h"

namespace kestrivox::validate {

namespace {

// Bounds for a written microphone count. settings_.micCount can still be below MinMics, because
// AdoptMicCount stores the effect's own count unclamped.
constexpr int32_t MinMics = 1;
constexpr int32_t MaxMics = 500;

int32_t ClampCount(int32_t n) { return n < MinMics ? MinMics : n > MaxMics ? MaxMics : n; }

// A NaN passes through unchanged, since both comparisons are false; the setters rule it out before
// calling.
double Clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// The weights 0.7 and 0.3 add up to 1, so noise and sine together stay within the amplitude. The
// frequency is in cycles per sample and stays below the Nyquist limit of 0.5. Draws are made in a
// fixed order (frequency, phase, one per sample), so reordering them changes the signal a seed
// gives.
void FillSignal(Rng& rng, std::vector<double>& buffer, int32_t count, double amplitude) {
    // At least one element is kept, so that data() points at real storage even for a call of 0
    // frames.
    buffer.resize(static_cast<std::size_t>(std::max(count, 1)));
    const double frequency = rng.Uniform(0.001, 0.45);
    const double phase = rng.Uniform(0.0, 6.283185307179586);
    for (int32_t i = 0; i < count; ++i) {
        buffer[static_cast<std::size_t>(i)] =
            amplitude * (0.7 * rng.Uniform(-1.0, 1.0) + 0.3 * std::sin(phase + 6.283185307179586 * frequency * i));
    }
}

// The seed drives both the null pin choices and the random sample positions of the comparison. A
// check that also draws from rng() shifts those sequences.
Session::Session(CheckContext& context, const host::ModuleLibrary& module, uint64_t seed)
    : context_(context), host_(module), rng_(seed) {}

// The mirrors return to their defaults only after a successful load, so a failed one leaves them
// as they were. The defaults are themselves checked: 4 microphones in Parallel must show 5 pins at
// once. The load is not added to effectOutstanding_, unlike in StartInjected.
bool Session::Start(HostSettings settings, bool reset) {
    context_.Step("LoadEffect (frame size %d, sample rate %d)", settings.frameSize, settings.sampleRate);
    ++context_.figures().operations;
    if (!host_.Load(settings)) {
        context_.Fail("LoadEffect returned null with a working allocator");
        return false;
    }
    ++context_.figures().instancesLoaded;
    settings_ = EffectSettings{};
    sampleRate_ = settings.sampleRate;
    model_ = StreamModel();
    sweep_ = SweepModel();
    FiltersChanged();
    CheckPins();
    if (reset) Reset();
    return true;
}

// Only the call itself runs inside the probe scope, so what the checks allocate before and after
// it, such as message strings, is not charged to the effect.
template <typename Call>
void Session::Effect(Call&& call) {
    if (!counting_) {
        call();
        return;
    }
    host::ProbeScope scope;
    call();
    effectOutstanding_ += Outstanding(scope.counts());
}

// A null result is an acceptable outcome here, so it is returned without Fail. A load that
// survives the injected failure is held to the same defaults as in Start, but Reset is left to the
// caller.
bool Session::StartInjected(HostSettings settings, uint64_t failAt, bool failAfter, int64_t& outstanding,
                            uint64_t& injected) {
    context_.Step("LoadEffect with allocation %llu%s failing", static_cast<unsigned long long>(failAt),
                  failAfter ? " and every later one" : "");
    ++context_.figures().operations;
    bool loaded = false;
    {
        // The inner block ends the probe scope before the bookkeeping and CheckPins, whose own
        // allocations must not be the ones that are made to fail or counted.
        host::ProbeScope scope;
        scope.FailAllocation(failAt, failAfter);
        loaded = host_.Load(settings);
        outstanding += Outstanding(scope.counts());
        injected += scope.counts().injectedFailures;
    }
    effectOutstanding_ += outstanding;
    if (!loaded) return false;
    ++context_.figures().instancesLoaded;
    settings_ = EffectSettings{};
    sampleRate_ = settings.sampleRate;
    model_ = StreamModel();
    sweep_ = SweepModel();
    FiltersChanged();
    CheckPins();
    return true;
}

// The result is normally negative: if loading left 7 blocks allocated and unloading frees them
// all, it returns -7 and the running total falls back by 7. The probe is used whether or not
// counting_ is on.
int64_t Session::UnloadCounted() {
    context_.Step("UnLoadEffect");
    ++context_.figures().operations;
    host::ProbeScope scope;
    host_.Unload();
    const int64_t outstanding = Outstanding(scope.counts());
    effectOutstanding_ += outstanding;
    return outstanding;
}

// The count is stored as given, so 0 is possible; CheckPins then expects a Parallel layout to have
// the direction pin alone.
void Session::AdoptMicCount(int32_t count) {
    settings_.micCount = count;
    model_.ZeroUntilBoundary();
    FiltersChanged();
    CheckPins();
}

// Call this after writing sampleRate_, the direction or the spacing, and before the next Append,
// so that the model has the new filters when those samples arrive.
void Session::FiltersChanged() {
    model_.SetFilters(FilterSettings{sampleRate_, settings_.directionDeg, settings_.spacing});
}

void Session::CheckProperty(int32_t index, double expected) {
    unsigned char value[16];
    // The fill pattern exposes a GetProperty that returns 0 but writes nothing or too few bytes:
    // the leftover bytes would then have to match the expected value by chance.
    std::memset(value, 0xA5, sizeof value);
    ++context_.figures().operations;
    const int32_t result = host_.effect()->GetProperty(index, value);
    if (result != 0) context_.Fail("GetProperty(%d) returned %d, not 0", index, result);
    double actual = 0.0;
    // Properties 0 and 5 are read as 32-bit integers, 2 as a single byte and the others as
    // doubles. memcpy avoids any alignment demand on the byte buffer.
    if (index == 0 || index == 5) {
        int32_t v;
        std::memcpy(&v, value, sizeof v);
        actual = v;
    } else if (index == 2) {
        actual = value[0];
    } else {
        std::memcpy(&actual, value, sizeof actual);
    }
    // The match is exact, without tolerance, so the expected value must be computed just as the
    // effect computes it. Two NaNs count as equal.
    if (!(actual == expected) && !(std::isnan(actual) && std::isnan(expected))) {
        context_.Fail("GetProperty(%d) gives %.17g, expected %.17g", index, actual, expected);
    }
}

// The caller must read `before` ahead of the call into the effect. Any rise in the counter counts
// as announced, whether it comes from one message or several.
void Session::ExpectChanged(int32_t index, uint32_t before, bool changed) {
    const uint32_t after = host_.messages().changed[static_cast<std::size_t>(index)];
    if (changed && after == before) context_.Fail("no message 29 for property %d after it changed", index);
    if (!changed && after != before) context_.Fail("message 29 for property %d, which did not change", index);
}

// Layouts other than 0 and 1 get only the table comparison. A wrong pin count returns early,
// because the checks below it index pins that might not exist.
void Session::CheckPins() {
    const std::string mismatch = host_.PinTableMismatch();
    if (!mismatch.empty()) context_.Fail("%s", mismatch.c_str());
    const int32_t n = settings_.micCount;
    const int32_t pins = host_.outputPinCount();
    if (settings_.layout == 1) {
        if (pins != 2) {
            context_.Fail("Serial layout with %d microphones has %d output pins, expected 2", n, pins);
            return;
        }
        const PinInfo& block = host_.outputPin(0);
        // The product is taken in 64 bits: 500 microphones at 5,000,000 frames give 2,500,000,000
        // values, more than an int32_t holds. In that case only the pin type is checked. An
        // ordinary case is 4 microphones at 480 frames, 1920 values.
        const int64_t values = static_cast<int64_t>(n) * host_.frameSize();
        const bool representable = values >= INT32_MIN && values <= INT32_MAX;
        if (block.pinType != PinTypeSerialBlock || (representable && block.valueCount != values)) {
            context_.Fail("Serial pin 0 is type %d with %d values, expected type 65 with %lld", block.pinType,
                          block.valueCount, static_cast<long long>(values));
        }
        if (host_.outputPin(1).pinType != PinTypeValue) {
            context_.Fail("Serial pin 1 is type %d, expected the direction pin (320)", host_.outputPin(1).pinType);
        }
    } else if (settings_.layout == 0) {
        if (pins != n + 1) {
            context_.Fail("Parallel layout with %d microphones has %d output pins, expected %d", n, pins, n + 1);
            return;
        }
        for (int32_t pin = 0; pin < n; ++pin) {
            if (host_.outputPin(pin).pinType != PinTypeFrame) {
                context_.Fail("Parallel pin %d is type %d, expected 2", pin, host_.outputPin(pin).pinType);
                return;
            }
        }
        if (host_.outputPin(n).pinType != PinTypeValue || host_.outputPin(n).valueCount != 1) {
            context_.Fail("Parallel pin %d is type %d with %d values, expected the direction pin (320, 1 value)", n,
                          host_.outputPin(n).pinType, host_.outputPin(n).valueCount);
        }
    }
}

void Session::SetMicCount(int32_t count) {
    context_.Step("SetProperty(0, %d) with %d microphones", count, settings_.micCount);
    const uint32_t before = host_.messages().changed[0];
    ++context_.figures().operations;
    Effect([&] { host_.effect()->SetProperty(0, &count, 0); });
    // Any write but the current count is announced (after a failed change, the
    // count 0, every write); only one that changes the count loses the output
    // blocks: 600 at 500 keeps the stream.
    const bool announced = count != settings_.micCount || settings_.micCount < MinMics;
    // At an adopted count of 0, writing 0 is announced and clamps to 1, so the model moves to 1
    // and loses its output blocks. At 1, writing -3 is announced too, but clamps back to 1 and
    // leaves the model alone.
    const int32_t clamped = ClampCount(count);
    if (announced && clamped != settings_.micCount) {
        settings_.micCount = clamped;
        model_.ZeroUntilBoundary();
        FiltersChanged();
    }
    ExpectChanged(0, before, announced);
    CheckProperty(0, settings_.micCount);
    CheckPins();
}

void Session::SetDirection(double degrees) {
    context_.Step("SetProperty(1, %.17g) at direction %.17g", degrees, settings_.directionDeg);
    const uint32_t before = host_.messages().changed[1];
    ++context_.figures().operations;
    Effect([&] { host_.effect()->SetProperty(1, &degrees, 0); });
    // A NaN has no place in the range; the effect keeps its direction.
    const bool changed = !std::isnan(degrees) && degrees != settings_.directionDeg;
    // The written value is compared before clamping, so 95 at direction 90 must be announced
    // although the property still reads 90.
    if (changed) {
        settings_.directionDeg = Clamp(degrees, -90.0, 90.0);
        FiltersChanged();
    }
    ExpectChanged(1, before, changed);
    CheckProperty(1, settings_.directionDeg);
    if (host_.insideDirectionChange()) context_.Fail("message 131 without its 132");
}

void Session::SetSpacing(double metres) {
    context_.Step("SetProperty(3, %.17g) at spacing %.17g", metres, settings_.spacing);
    const uint32_t before = host_.messages().changed[3];
    ++context_.figures().operations;
    Effect([&] { host_.effect()->SetProperty(3, &metres, 0); });
    // The rule is the same as for the direction: -1 at spacing 0 expects a message, and the
    // property stays 0.
    const bool changed = !std::isnan(metres) && metres != settings_.spacing;
    if (changed) {
        settings_.spacing = Clamp(metres, 0.0, 100.0);
        FiltersChanged();
    }
    ExpectChanged(3, before, changed);
    CheckProperty(3, settings_.spacing);
}

// The byte is mirrored without clamping. The model is left alone, because the layout decides only
// where MicOutput finds the samples and the stream itself goes on.
void Session::SetLayout(uint8_t layout) {
    context_.Step("SetProperty(2, %u) in layout %u", layout, settings_.layout);
    const uint32_t before = host_.messages().changed[2];
    ++context_.figures().operations;
    Effect([&] { host_.effect()->SetProperty(2, &layout, 0); });
    const bool changed = layout != settings_.layout;
    if (changed) settings_.layout = layout;
    ExpectChanged(2, before, changed);
    CheckProperty(2, settings_.layout);
    CheckPins();
}

void Session::SetSpeed(int32_t speed) {
    context_.Step("SetProperty(5, %d) at speed %d", speed, settings_.speed);
    const uint32_t before = host_.messages().changed[5];
    ++context_.figures().operations;
    Effect([&] { host_.effect()->SetProperty(5, &speed, 0); });
    const bool changed = speed != settings_.speed;
    // Writing the current speed must not reach the sweep model: SpeedChanged clears its block
    // counter and owes a step, which would predict one the effect does not make.
    if (changed) {
        settings_.speed = speed;
        sweep_.SpeedChanged(speed);
    }
    ExpectChanged(5, before, changed);
    CheckProperty(5, settings_.speed);
}

// The settings stay, including a direction the sweep has reached. With the sweep on, the next
// Process call is expected to step at its very start, because the sweep model owes a step after a
// reset.
void Session::Reset() {
    context_.Step("Reset");
    ++context_.figures().operations;
    Effect([&] { host_.effect()->Reset(); });
    model_.Reset();
    sweep_.Reset();
}

// The model has nothing to follow, since it counts samples and not frames. The pins are checked
// because the Serial block's size depends on the frame size.
void Session::ChangeFrameSize(int32_t frames, int32_t flag) {
    context_.Step("FrameSizeChanged(%d, %d) at frame size %d", frames, flag, host_.frameSize());
    ++context_.figures().operations;
    Effect([&] { host_.ChangeFrameSize(frames, flag); });
    CheckPins();
}

void Session::ChangeSampleRate(int32_t rate, int32_t flag) {
    context_.Step("SampleRateChanged(%d, %d) at rate %d", rate, flag, sampleRate_);
    const uint32_t before = host_.messages().changed[4];
    ++context_.figures().operations;
    Effect([&] { host_.ChangeSampleRate(rate, flag); });
    // Only flag 1 with a new rate counts as a change; with another flag the effect must keep its
    // rate and send no message.
    const bool changed = flag == 1 && rate != sampleRate_;
    if (changed) {
        sampleRate_ = rate;
        FiltersChanged();
    }
    ExpectChanged(4, before, changed);
    // Property 4 follows the rate: at 48000 it must be 687.4 / 48000, about 0.01432. A rate of 0
    // is expected to read 0 and not to divide.
    CheckProperty(4, sampleRate_ == 0 ? 0.0 : 687.4 / sampleRate_);
}

// Clearing first keeps one call's nulls from lasting into the next. A chance of 0 draws nothing
// from the generator. With a chance of 0.2 a given pin, the direction pin included, is null in
// about 7% of calls (0.2 * 0.35).
void Session::ChooseNullPins() {
    host_.ClearOutputNulls();
    if (nullChance_ <= 0.0 || !rng_.Chance(nullChance_)) return;
    for (int32_t pin = 0; pin < host_.outputPinCount(); ++pin) {
        if (rng_.Chance(0.35)) host_.SetOutputNull(pin, true);
    }
}

// Reads the last call by the current layout, so take the output before changing the layout or the
// microphone count.
std::span<const double> Session::MicOutput(int32_t mic) const {
    if (settings_.layout == 1) {
        if (host_.IsOutputNull(0)) return {};
        std::span<const double> all = host_.Output(0);
        // Serial output is packed by the frames of the call, not by the host's frame size: after a
        // call of 480 frames microphone 2 starts at value 960.
        const std::size_t start = static_cast<std::size_t>(mic) * static_cast<std::size_t>(lastFrames_);
        if (start + static_cast<std::size_t>(lastFrames_) > all.size()) return {};
        return all.subspan(start, static_cast<std::size_t>(lastFrames_));
    }
    if (host_.IsOutputNull(mic)) return {};
    return host_.Output(mic).subspan(
        0, std::min<std::size_t>(host_.Output(mic).size(), static_cast<std::size_t>(lastFrames_)));
}

void Session::Process(const double* input, int32_t frames) {
    context_.Step("Process(%d frames) at stream position %lld, %d microphones, %s, direction %.17g, speed %d", frames,
                  static_cast<long long>(model_.position()), settings_.micCount,
                  settings_.layout == 1 ? "Serial" : "Parallel", settings_.directionDeg, settings_.speed);
    ChooseNullPins();
    // Taken before any Append, which moves the model's position past this call.
    lastCallStart_ = model_.position();
    lastFrames_ = frames;
    ++context_.figures().operations;
    ++context_.figures().processCalls;
    host_.EnsurePrepared(frames);
    host_.LoadInput(input, frames);
    // Samples already waiting in the current block. With 100 of them the first block of this call
    // ends after BlockLength - 100 samples, which is where the sweep model may place a step.
    const int32_t fill = static_cast<int32_t>(model_.position() % BlockLength);
    sweep_.Call(settings_.speed, fill, frames, stepOffsets_);
    // The steps made are counted as the rise in begin messages during the call; the unsigned
    // difference stays right even if the counter wraps.
    const uint32_t stepsBefore = host_.messages().byCode[MsgDirectionBegin];
    int32_t result = 0;
    Effect([&] { result = host_.ProcessPrepared(); });
    const uint32_t steps = host_.messages().byCode[MsgDirectionBegin] - stepsBefore;
    if (result != 1) context_.Fail("Process returned %d, not 1", result);
    const std::string violation = host_.BufferViolations();
    if (!violation.empty()) context_.Fail("%s", violation.c_str());
    // Remembering the count reports a malformed message once, not again after each later call.
    if (host_.problemCount() != reportedProblems_) {
        context_.Fail("the effect sent a malformed message: %s", host_.firstProblem());
        reportedProblems_ = host_.problemCount();
    }
    if (host_.insideDirectionChange()) context_.Fail("Process sent message 131 without its 132");

    // The sweep may have moved the source, at the start of this call or after
    // a block inside it.
    double direction = 0.0;
    host_.effect()->GetProperty(1, &direction);
    // The direction pin comes last: after the one block in Serial, after the microphones in
    // Parallel.
    const int32_t directionPin = settings_.layout == 1 ? 1 : settings_.micCount;
    if (!host_.IsOutputNull(directionPin) && !host_.Output(directionPin).empty()) {
        const double pinValue = host_.Output(directionPin)[0];
        if (!(pinValue == direction)) {
            context_.Fail("the direction pin reads %.17g, GetProperty(1) %.17g", pinValue, direction);
        }
    }
    // The offsets can be used only if the effect made as many steps as predicted.
    if (steps == stepOffsets_.size()) {
        // Each step's filters take effect at the first block boundary after it.
        double expected = settings_.directionDeg;
        // For 480 frames with steps due at 0 and 300, the model gets 0 samples, a step, 300
        // samples, a step, then the last 180. From direction 10 the expected values are 11 and 12;
        // from 90 the sweep goes to -90.
        int32_t appended = 0;
        for (int32_t offset : stepOffsets_) {
            model_.Append(input + appended, offset - appended);
            appended = offset;
            expected = SweepTarget(expected);
            settings_.directionDeg = expected;
            FiltersChanged();
        }
        model_.Append(input + appended, frames - appended);
        // After a mismatch the effect's own direction is adopted, so that one fault is not
        // reported again by each later check.
        if (!(direction == expected)) {
            context_.Fail("after %u sweep steps the direction is %.17g, expected %.17g", steps, direction, expected);
            settings_.directionDeg = direction;
            FiltersChanged();
        }
    } else {
        // Without a matching step count there is no telling where the filters changed, so the
        // model takes the reported direction and then the whole input in one piece. At speed 0 the
        // sweep model predicts no steps, so any step lands here.
        if (settings_.speed == 0) {
            context_.Fail("the direction moved from %.17g to %.17g with the sweep off", settings_.directionDeg,
                          direction);
        } else {
            context_.Fail(
                "the sweep stepped %u times in a call of %d frames (%d already in the block), %zu due at "
                "one step per %g completed blocks",
                steps, frames, fill, stepOffsets_.size(), sweep_.blocksPerStep());
        }
        if (direction != settings_.directionDeg) {
            settings_.directionDeg = direction;
            FiltersChanged();
        }
        model_.Append(input, frames);
    }
    // Runs after the last Append, because the model needs this call's input to give the expected
    // outputs.
    CompareOutputs(frames);
    model_.Prune();
}

// Works in two passes: each available output is classified first, then a sample of them is
// compared with the model. A failure ends the call's checks, so one fault does not flood the
// report.
void Session::CompareOutputs(int32_t frames) {
    const int32_t mics = settings_.micCount;
    for (int32_t mic = 0; mic < mics; ++mic) {
        std::span<const double> out = MicOutput(mic);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const int c = std::fpclassify(out[i]);
            if (c == FP_SUBNORMAL) {
                ++subnormals_;
                if (forbidSubnormals_) {
                    context_.Fail("microphone %d: subnormal output %g at stream position %lld", mic, out[i],
                                  static_cast<long long>(lastCallStart_ + static_cast<int64_t>(i)));
                    return;
                }
            } else if (c == FP_NAN || c == FP_INFINITE) {
                ++nonFinite_;
                // A NaN or infinity is a failure only if the input the model says it depends on
                // was finite; otherwise it is just counted.
                if (model_.FiniteWindow(lastCallStart_ + static_cast<int64_t>(i))) {
                    context_.Fail("microphone %d: output %g at stream position %lld from finite input", mic, out[i],
                                  static_cast<long long>(lastCallStart_ + static_cast<int64_t>(i)));
                    return;
                }
            }
        }
    }
    // The counter moves only for calls that could be compared, so calls of 0 frames do not use up
    // the stride. With a stride of 4, calls 0, 4 and 8 are compared.
    if (!compare_ || frames == 0 || calls_++ % static_cast<uint64_t>(stride_) != 0) return;

    // With few microphones the entries repeat or fall outside: 3 give 0, 1, 1, 2 and the second 1
    // is skipped, while 1 gives 0, 1, 0, 0 and only microphone 0 is compared. Skipped entries
    // still use up the budget.
    int32_t chosen[4] = {0, 1, mics / 2, mics - 1};
    const int32_t count = std::min(micsCompared_, 4);
    for (int32_t c = 0; c < count; ++c) {
        const int32_t mic = chosen[c];
        if (mic < 0 || mic >= mics) continue;
        bool seen = false;
        for (int32_t d = 0; d < c; ++d) seen = seen || chosen[d] == mic;
        if (seen) continue;
        std::span<const double> out = MicOutput(mic);
        if (out.empty()) continue;
        const bool all = samplesPerCall_ == 0 || frames <= samplesPerCall_;
        const int32_t n = all ? frames : samplesPerCall_;
        for (int32_t j = 0; j < n; ++j) {
            int32_t i = j;
            // With a budget of 48 in a call of 480 frames, j 0 to 7 takes samples 0 to 7, j 8 to
            // 15 takes 472 to 479, and the other 32 are drawn at random and may repeat. Both edges
            // are covered because calls join there.
            if (!all) {
                if (j < 8)
                    i = j;
                else if (j < 16)
                    i = frames - 16 + j;
                else
                    i = static_cast<int32_t>(rng_.Below(static_cast<uint32_t>(frames)));
            }
            const int64_t s = lastCallStart_ + i;
            if (!model_.FiniteWindow(s)) continue;
            const long double expected = model_.Expected(mic, s);
            const double actual = out[static_cast<std::size_t>(i)];
            const double error = static_cast<double>(std::fabs(static_cast<long double>(actual) - expected));
            const double tolerance = model_.Tolerance(mic, s);
            ++context_.figures().samplesCompared;
            worstError_ = std::max(worstError_, error / std::max(model_.inputPeak(), 1e-300));
            const double ratio = error / tolerance;
            // A NaN ratio would lose every comparison and vanish, so it is recorded as 1e300.
            if (ratio > worstRatio_ || std::isnan(ratio)) worstRatio_ = std::isnan(ratio) ? 1e300 : ratio;
            // Written as a negation so that a NaN error or tolerance fails too.
            if (!(error <= tolerance)) {
                const FilterSettings& f = model_.filters();
                // An error of 1e-6 at an input peak of 1 reads as 120 dB below the peak. The
                // 1e-300 floors keep the division and the logarithm finite when the peak or the
                // error is 0.
                context_.Fail(
                    "microphone %d at stream position %lld (block %lld, sample %lld): output %.17g, reference "
                    "%.17Lg, error %.3g (%.1f dB below the input peak, allowed %.3g); current filters: rate %d, "
                    "direction %.17g, spacing %.17g",
                    mic, static_cast<long long>(s), static_cast<long long>(s / BlockLength),
                    static_cast<long long>(s % BlockLength), actual, expected, error,
                    -20.0 * std::log10(std::max(error, 1e-300) / std::max(model_.inputPeak(), 1e-300)), tolerance,
                    f.sampleRate, f.directionDeg, f.spacing);
                return;
            }
        }
    }
}

}  // namespace kestrivox::validate
