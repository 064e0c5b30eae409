// Signal hygiene: buffers, exact silence, subnormals, recovery from NaN and
// infinity, and the very first Process call.
#include <cmath>
#include <limits>
#include <vector>

#include "host/effect_facts.h"
#include "tools/validate/checks.h"
#include "tools/validate/stream_session.h"

namespace kestrivox::validate {

namespace {

// After a burst, outputs must be finite again once this many complete blocks
// of finite input followed it. The input stays in the time buffer for two
// blocks, so two suffice; the stated bound leaves one more.
constexpr int32_t RecoveryBlocks = 3;

// Number of blocks needed to cover s samples, which is also the index of the first block starting
// at or after s. With 1024-sample blocks, 0 gives 0, 1 and 1024 give 1, and 1025 gives 2. Meant
// for stream positions, so s must not be negative.
int64_t CeilBlock(int64_t s) { return (s + BlockLength - 1) / BlockLength; }

// Sends the signal through the session in calls of the given size, the last one shorter if need
// be: 2500 samples at 1024 go as 1024, 1024 and 452. The frame count must be positive, or the loop
// would not advance.
void Feed(Session& session, const std::vector<double>& signal, int32_t frames) {
    for (std::size_t start = 0; start < signal.size(); start += static_cast<std::size_t>(frames)) {
        const int32_t n =
            static_cast<int32_t>(std::min<std::size_t>(static_cast<std::size_t>(frames), signal.size() - start));
        session.Process(signal.data() + start, n);
    }
}

}  // namespace

// Runs 12 calls for each layout and frame size. The first two set their null pins by hand and go
// straight to the host; the other ten go through Session::Process, which draws null pins at
// random.
void CheckBuffers(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    const int32_t frameChoices[] = {1, 100, 1024, 1500, 4097};
    std::vector<double> input;
    uint64_t calls = 0;
    for (uint8_t layout : {uint8_t{0}, uint8_t{1}}) {
        for (int32_t frames : frameChoices) {
            // Mixing in frames and layout gives each combination its own random sequence,
            // repeatable from the context's seed.
            Session session(context, *module, context.seed() ^ (frames * 7u + layout));
            if (!session.Start(HostSettings{frames, 44100})) return;
            session.SetComparisonBudget(16, 2);
            session.SetMicCount(5);
            session.SetLayout(layout);
            session.SetDirection(-61.0);
            session.SetSpacing(0.11);
            BareHost& host = session.host();
            for (int32_t call = 0; call < 12 && !context.failed(); ++call) {
                if (call == 2) session.SetSpeed(2);  // after the calls the session does not watch
                // Removes the pins nulled by hand in the previous call; otherwise call 2 would
                // inherit those of call 1.
                host.ClearOutputNulls();
                // Every pin null, then every pin but the direction, then at random.
                session.SetNullPinChance(call < 2 ? 0.0 : 0.6);
                FillSignal(session.rng(), input, frames);
                if (call == 0 || call == 1) {
                    // Session::Process draws null pins itself; set these by hand through a chance of 0.
                    for (int32_t pin = 0; pin < host.outputPinCount(); ++pin) {
                        // The direction is the last output pin. Call 0 nulls it with the rest,
                        // while call 1 leaves it as the only pin with a buffer.
                        const bool isDirection = pin == host.outputPinCount() - 1;
                        host.SetOutputNull(pin, call == 0 || !isDirection);
                    }
                    context.Step("Process(%d frames) with %s null", frames,
                                 call == 0 ? "every output pin" : "every output pin but the direction");
                    const int32_t result = host.Process(input.data(), frames);
                    if (result != 1) context.Fail("Process returned %d with null output pins", result);
                    const std::string violation = host.BufferViolations();
                    if (!violation.empty()) context.Fail("%s", violation.c_str());
                    // The session did not see this call, so the model is given the same input by
                    // hand. Otherwise its stream would fall behind the effect's and the
                    // comparisons from call 2 on would be misaligned. The two counters below are
                    // kept by hand for the same reason.
                    session.model().Append(input.data(), frames);
                    context.figures().operations += 1;
                    context.figures().processCalls += 1;
                } else {
                    session.Process(input.data(), frames);
                }
                ++calls;
            }
            if (context.failed()) return;
        }
    }
    context.Summary(
        "%llu Process calls with guarded buffers and null pins: input untouched, nothing written "
        "outside the pins, every non-null pin filled",
        static_cast<unsigned long long>(calls));
}

// Alternates noise with five blocks of silence in one running session, and requires exact zeros
// once the noise has left the time buffer. Later rounds start from the state the earlier ones left
// behind.
void CheckSilence(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    const int32_t frameChoices[] = {1024, 3001, 500, 1};
    const int64_t rounds = context.Scaled(2, 6);
    const int choices = context.level() < 3 ? 2 : 4;  // one-sample frames make valgrind runs long
    std::vector<double> noise;
    uint64_t zerosChecked = 0;
    for (int choice = 0; choice < choices; ++choice) {
        const int32_t frames = frameChoices[choice];
        Session session(context, *module, context.seed() ^ (0x5170u + frames));
        if (!session.Start(HostSettings{frames, 48000})) return;
        session.SetComparisonBudget(8, 2);
        session.SetMicCount(7);
        session.SetDirection(23.7);
        session.SetSpacing(0.037);
        session.SetSpeed(3);
        for (int64_t round = 0; round < rounds && !context.failed(); ++round) {
            // The random length makes silence begin at varying offsets within a block.
            const int32_t loud = 2000 + session.rng().Between(0, 3000);
            FillSignal(session.rng(), noise, loud);
            Feed(session, std::vector<double>(noise.begin(), noise.begin() + loud), frames);
            const int64_t silenceStart = session.model().position();
            // The block in which silence begins may still hold noise, so counting starts at the
            // next block boundary and allows two more blocks. If silence starts at 2500 with
            // 1024-sample blocks, CeilBlock gives 3 and zeros are due from 5 * 1024 = 5120.
            const int64_t firstZero = (CeilBlock(silenceStart) + 2) * BlockLength;
            // The first due zero comes less than three blocks into the silence, so five blocks
            // leave more than two to check for each microphone.
            std::vector<double> silence(static_cast<std::size_t>(5 * BlockLength), 0.0);
            for (std::size_t start = 0; start < silence.size(); start += static_cast<std::size_t>(frames)) {
                const int32_t n = static_cast<int32_t>(
                    std::min<std::size_t>(static_cast<std::size_t>(frames), silence.size() - start));
                session.Process(silence.data() + start, n);
                for (int32_t mic = 0; mic < session.settings().micCount; ++mic) {
                    std::span<const double> out = session.MicOutput(mic);
                    for (std::size_t i = 0; i < out.size(); ++i) {
                        // Turns an index within the last call into a stream position, the unit
                        // firstZero is in. One call can straddle firstZero, so the test is made
                        // per sample.
                        const int64_t s = session.lastCallStart() + static_cast<int64_t>(i);
                        if (s < firstZero) continue;
                        ++zerosChecked;
                        // Accepts both +0.0 and -0.0 but rejects a subnormal, however small.
                        if (std::fpclassify(out[i]) != FP_ZERO) {
                            context.Fail(
                                "microphone %d: output %.3g at stream position %lld, %lld samples into "
                                "silence that began at %lld; exact zeros were due from %lld",
                                mic, out[i], static_cast<long long>(s), static_cast<long long>(s - silenceStart),
                                static_cast<long long>(silenceStart), static_cast<long long>(firstZero));
                            return;
                        }
                    }
                }
            }
        }
    }
    context.Summary("%llu outputs after flushed silence, all exactly zero",
                    static_cast<unsigned long long>(zerosChecked));
}

// Only supplies the input; the test itself is switched on through ForbidSubnormals, and
// Session::Process does the checking. Each geometry gets one session, through which the amplitudes
// run from loud to faint without a restart.
void CheckSubnormals(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    const double amplitudes[] = {1.0, 1e-3, 1e-6, 1e-12};
    struct Geometry {
        double direction;
        double spacing;
        int32_t rate;
    };
    // The second spacing is the distance sound travels in one sample at 48000 Hz, and the last
    // puts no distance between microphones.
    const Geometry geometries[] = {{0.0, 0.01, 48000},
                                   {90.0, host::SpeedOfSound / 48000.0, 48000},
                                   {17.3, 0.013, 44100},
                                   {-70.0, 0.8, 96000},
                                   {45.0, 0.0, 48000}};
    std::vector<double> input;
    uint64_t outputs = 0;
    for (const Geometry& g : geometries) {
        Session session(context, *module, context.seed() ^ 0x5B);
        if (!session.Start(HostSettings{1000, g.rate})) return;
        session.ForbidSubnormals(true);
        session.SetComparisonBudget(8, 2);
        session.SetMicCount(6);
        session.SetSpacing(g.spacing);
        session.SetDirection(g.direction);
        for (double amplitude : amplitudes) {
            for (int32_t call = 0; call < 6 && !context.failed(); ++call) {
                FillSignal(session.rng(), input, 1000, amplitude);
                // Calls 4 and 5 each start at full amplitude and fade by exp(-0.05 * i), about
                // 2e-22 at the last sample. Even at amplitude 1e-12 that is a scale near 2e-34,
                // far above the smallest normal double, about 2.2e-308.
                if (call >= 4) {  // a tail into silence
                    for (int32_t i = 0; i < 1000; ++i) input[static_cast<std::size_t>(i)] *= std::exp(-0.05 * i);
                }
                session.Process(input.data(), 1000);
                // Six microphones times 1000 frames; the 18000 below is six times 3000. Both are
                // fixed numbers that must follow any change to SetMicCount or the frame counts.
                outputs += 6000;
            }
            std::vector<double> silence(3000, 0.0);
            session.Process(silence.data(), 3000);
            outputs += 18000;
        }
        if (context.failed()) return;
    }
    context.Summary("%llu outputs from input at 0 to -240 dB and tails into silence: no subnormal",
                    static_cast<unsigned long long>(outputs));
}

// Puts one burst of non-finite samples into an otherwise finite signal, records the last
// non-finite output of any microphone and compares it with a bound counted in whole blocks. Each
// burst gets a new session, so none starts with the remains of another.
void CheckNonFiniteRecovery(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The name is more than a label: the fill loop compares it to choose the sample value, and any
    // spelling other than the three it knows is filled as mixed.
    struct Burst {
        const char* name;
        int32_t length;
    };
    const Burst bursts[] = {{"NaN", 1}, {"NaN", 100}, {"+inf", 1024}, {"-inf", 7}, {"mixed", 3000}, {"NaN", 5000}};
    const int32_t frameChoices[] = {1024, 333};
    std::vector<double> signal;
    int64_t worstBlocks = 0;
    int tried = 0;
    for (int32_t frames : frameChoices) {
        for (const Burst& burst : bursts) {
            // The frame size is left out of the seed, so a given burst starts from the same random
            // state for both call sizes.
            Session session(context, *module, context.seed() ^ (0xB0u + static_cast<uint32_t>(burst.length)));
            if (!session.Start(HostSettings{frames, 48000})) return;
            // The model takes the same constant as the bound below, so a change to RecoveryBlocks
            // moves both.
            session.model().SetWindowBlocks(RecoveryBlocks);
            session.SetComparisonBudget(16, 2);
            session.SetMicCount(5);
            session.SetDirection(12.0);
            session.SetSpacing(0.2);
            session.SetSpeed(3);
            Rng& rng = session.rng();
            const int32_t before = 1500 + rng.Between(0, 2000);
            // The bound falls less than four blocks after the burst, so over four blocks of input
            // remain in which a late non-finite output would show.
            const int32_t after = 8 * BlockLength;
            FillSignal(rng, signal, before + burst.length + after);
            for (int32_t i = before; i < before + burst.length; ++i) {
                double& x = signal[static_cast<std::size_t>(i)];
                const std::string kind = burst.name;
                if (kind == "NaN")
                    x = nan;
                else if (kind == "+inf")
                    x = inf;
                else if (kind == "-inf")
                    x = -inf;
                else
                    x = rng.Pick({nan, inf, -inf, 0.5});
            }
            ++context.figures().hostileInputs;
            // The session is new, so an index into signal is also a stream position. For a burst
            // of 100 samples after 2000, finiteAgain is 2100, CeilBlock gives 3 and the bound is
            // (3 + 3) * 1024 = 6144 with 1024-sample blocks. A mixed burst may end in finite
            // samples, but is still counted to its full length.
            const int64_t finiteAgain = before + burst.length;
            const int64_t bound = (CeilBlock(finiteAgain) + RecoveryBlocks) * BlockLength;
            // -1 stands for no non-finite output at all; it can never reach the bound and skips
            // the worstBlocks update.
            int64_t lastNonFinite = -1;
            for (std::size_t start = 0; start < signal.size() && !context.failed();
                 start += static_cast<std::size_t>(frames)) {
                const int32_t n = static_cast<int32_t>(
                    std::min<std::size_t>(static_cast<std::size_t>(frames), signal.size() - start));
                session.Process(signal.data() + start, n);
                for (int32_t mic = 0; mic < session.settings().micCount; ++mic) {
                    std::span<const double> out = session.MicOutput(mic);
                    for (std::size_t i = 0; i < out.size(); ++i) {
                        // Non-finite output is expected shortly after the burst, so it is only
                        // recorded here and judged once the whole signal has gone through.
                        if (!std::isfinite(out[i])) {
                            lastNonFinite =
                                std::max<int64_t>(lastNonFinite, session.lastCallStart() + static_cast<int64_t>(i));
                        }
                    }
                }
            }
            if (lastNonFinite >= bound) {
                context.Fail(
                    "%s burst of %d samples ending at %lld: non-finite output at %lld, past the bound %lld "
                    "(%d complete blocks of finite input)",
                    burst.name, burst.length, static_cast<long long>(finiteAgain),
                    static_cast<long long>(lastNonFinite), static_cast<long long>(bound), RecoveryBlocks);
            }
            if (lastNonFinite >= 0) {
                // Adding 1 gives the first position after the last bad output. With finiteAgain at
                // 2100 and the last bad output at 5119, this is 5 - 3 = 2 blocks. Bad output that
                // ends before the burst does can give a negative value, which the max discards.
                worstBlocks = std::max<int64_t>(worstBlocks, CeilBlock(lastNonFinite + 1) - CeilBlock(finiteAgain));
            }
            ++tried;
            if (context.failed()) return;
        }
    }
    context.Summary(
        "%d bursts of NaN and infinity (1 to 5000 samples): outputs finite again within %lld block(s) of "
        "finite input (bound %d), filters intact after",
        tried, static_cast<long long>(worstBlocks), RecoveryBlocks);
}

// Opens a new session for each start, makes one call of the chosen size and follows it with four
// calls of 700 frames. Those 2800 samples complete at least two 1024-sample blocks even when the
// first call brought none.
void CheckFirstCall(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    std::vector<double> input;
    struct Start {
        bool reset;
        int32_t firstFrames;
    };
    // 1024 frames fill one 1024-sample block exactly, and 1025 carry one sample over into the
    // next.
    const Start starts[] = {{true, 0}, {false, 0}, {false, 1}, {false, 1024}, {true, 1025}};
    for (const Start& start : starts) {
        Session session(context, *module, context.seed() ^ 0xF1);
        if (!session.Start(HostSettings{start.firstFrames, 48000}, start.reset)) return;
        session.SetComparisonBudget(0, 2);
        FillSignal(session.rng(), input, start.firstFrames);
        session.Process(input.data(), start.firstFrames);
        for (int32_t call = 0; call < 4; ++call) {
            FillSignal(session.rng(), input, 700);
            session.Process(input.data(), 700);
        }
        if (context.failed()) {
            // Names the start that was running when one of the session's calls failed.
            context.Fail("first call of %d frames %s Reset", start.firstFrames, start.reset ? "after" : "without");
            return;
        }
    }
    context.Summary("first calls of 0, 1, 1024 and 1025 frames, with and without Reset, then the stream as modelled");
}

}  // namespace kestrivox::validate
