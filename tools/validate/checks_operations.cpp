// Every operation of the table: with ordinary arguments, and with arguments
// no host should pass (impossible pins, directions, property indices, values
// beyond every limit, null pointers, every flag of the two change operations).
// After each, the effect must still agree with itself and process correctly.
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tools/validate/checks.h"
#include "tools/validate/stream_session.h"

namespace kestrivox::validate {

namespace {

constexpr unsigned char FillByte = 0xA5;
// Wider than a pin name needs, so bytes 17 to 63 serve as the guard that ProbePinName inspects.
constexpr int32_t NameBuffer = 64;
constexpr int32_t LongestPinName = 17;  // "Source Direction" or "Mic[-2147483648]", and the zero

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// A few blocks of signal through the session, compared with the model.
void ProcessBlocks(Session& session, int32_t frames, int32_t calls) {
    std::vector<double> input;
    for (int32_t i = 0; i < calls; ++i) {
        FillSignal(session.rng(), input, frames);
        session.Process(input.data(), frames);
    }
}

// GetPinInfo on a sentinel-filled record: the result, and whether it wrote
// anything, only the effect's own fields, and nothing past the 60 bytes.
void ProbePinInfo(CheckContext& context, QZEffect* effect, int32_t pin, int32_t direction, int32_t expectedResult,
                  bool mayWrite) {
    // Raw bytes instead of a PinInfo, because every byte of the record and the 16 behind it is
    // inspected.
    unsigned char bytes[sizeof(PinInfo) + 16];
    std::memset(bytes, FillByte, sizeof bytes);
    ++context.figures().operations;
    const int32_t result = effect->GetPinInfo(pin, direction, reinterpret_cast<PinInfo*>(bytes));
    if (result != expectedResult) {
        context.Fail("GetPinInfo(%d, %d) returned %d, expected %d", pin, direction, result, expectedResult);
    }
    bool written = false;
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        if (bytes[i] == FillByte) continue;
        // Offsets 4 to 8 and 12 to 19 are the effect's to write. A change at 9 to 11 or from 20 on
        // fails, and that includes the guard, whose indices lie in neither range.
        const bool ownField = (i >= 4 && i < 9) || (i >= 12 && i < 20);
        if (!ownField) {
            context.Fail("GetPinInfo(%d, %d) wrote byte %zu of the record, outside its own fields", pin, direction, i);
            return;
        }
        written = true;
    }
    // A record left untouched passes for any pin; mayWrite decides whether a write is allowed, not
    // whether one is required.
    if (written && !mayWrite)
        context.Fail("GetPinInfo(%d, %d) wrote a record for a pin that does not exist", pin, direction);
}

// Expects true for any pin and direction, existing or not. Whether a name was written is judged by
// the first byte alone; if it was, it must end within 17 bytes and leave the rest of the buffer
// alone.
void ProbePinName(CheckContext& context, QZEffect* effect, int32_t pin, int32_t direction, bool mayWrite) {
    char name[NameBuffer];
    std::memset(name, FillByte, sizeof name);
    ++context.figures().operations;
    const bool result = effect->GetPinName(pin, direction, name);
    if (!result) context.Fail("GetPinName(%d, %d) returned false", pin, direction);
    const bool written = static_cast<unsigned char>(name[0]) != FillByte;
    if (written && !mayWrite) context.Fail("GetPinName(%d, %d) wrote a name for no pin", pin, direction);
    if (!written) return;
    if (memchr(name, 0, LongestPinName) == nullptr) {
        context.Fail("GetPinName(%d, %d) wrote a name without a terminating zero in %d bytes", pin, direction,
                     LongestPinName);
    }
    for (int32_t i = LongestPinName; i < NameBuffer; ++i) {
        if (static_cast<unsigned char>(name[i]) != FillByte) {
            context.Fail("GetPinName(%d, %d) wrote byte %d of the name buffer", pin, direction, i);
            return;
        }
    }
}

}  // namespace

// Runs through the table as a well-behaved host would: declare, query, rewrite the current
// settings, call the pin-count operations and hooks, then process. Rewriting must send no message,
// and the pin-count operations and hooks must not change the number of output pins.
void CheckDefaultOperations(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    Session session(context, *module, context.seed());
    const uint64_t operationsBefore = context.figures().operations;
    if (!session.Start(HostSettings{1024, 48000})) return;
    BareHost& host = session.host();
    QZEffect* effect = host.effect();

    context.Step("DeclareProperties");
    // Loading may already have sent messages; without this the count of declarations could exceed
    // one.
    host.ClearMessages();
    effect->DeclareProperties();
    ++context.figures().operations;
    for (int32_t i = 0; i < PropertyCount; ++i) {
        if (host.messages().declared[static_cast<std::size_t>(i)] != 1) {
            context.Fail("DeclareProperties declared property %d %u times, expected once", i,
                         host.messages().declared[static_cast<std::size_t>(i)]);
        }
    }
    if (host.problemCount() != 0) context.Fail("DeclareProperties: %s", host.firstProblem());

    context.Step("pin queries with the defaults");
    ProbePinInfo(context, effect, 0, PinInput, 0, true);
    for (int32_t pin = 0; pin < host.outputPinCount(); ++pin) {
        ProbePinInfo(context, effect, pin, PinOutput, 1, true);
        ProbePinName(context, effect, pin, PinOutput, true);
    }
    ProbePinName(context, effect, 0, PinInput, true);

    context.Step("writing every property with its current value");
    // Held by value, so the writes below use the settings from before the first of them.
    const EffectSettings now = session.settings();
    host.ClearMessages();
    session.SetMicCount(now.micCount);
    session.SetDirection(now.directionDeg);
    session.SetLayout(now.layout);
    session.SetSpacing(now.spacing);
    session.SetSpeed(now.speed);
    session.ChangeFrameSize(host.frameSize());
    session.ChangeSampleRate(host.sampleRate());
    // Writing the value a setting already has is no change, so the effect must not notify the
    // host. This covers the frame size and sample rate too.
    if (host.messages().total != 0) {
        context.Fail("writing unchanged settings sent %u messages", host.messages().total);
    }

    context.Step("the pin-count operations and the host's hooks");
    const int32_t pinsBefore = host.outputPinCount();
    effect->KeepInputPins();
    effect->KeepOutputPins();
    effect->ChangeInputPins(2, 0);
    effect->ChangeOutputPins(7, 0);
    effect->HostHook1();
    effect->HostHook2();
    effect->HostHook3(0);
    effect->HostHook4(0, 0, 0, 0, 0, 0, 0);
    effect->HostHook5(0, 0);
    effect->HostHook6();
    effect->HostHook7();
    effect->HostHook8(0, 0, 0);
    effect->HostHook9(0, 0, 0);
    effect->HostHook10(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    effect->HostHook11(0, 0, 0, 0);
    // Four pin-count operations and eleven hooks.
    context.figures().operations += 15;
    if (host.outputPinCount() != pinsBefore) {
        context.Fail("the pin-count operations changed the output pins from %d to %d", pinsBefore,
                     host.outputPinCount());
    }
    session.CheckPins();

    context.Step("processing with the defaults");
    session.SetComparisonBudget(0, 4);
    ProcessBlocks(session, 1024, 4);
    session.SetDirection(30.0);
    session.SetSpacing(0.05);
    ProcessBlocks(session, 1024, 4);
    context.Summary("%llu operations; worst error %.2g of the input peak",
                    static_cast<unsigned long long>(context.figures().operations - operationsBefore),
                    session.worstError());
}

// Asks for each combination of pin and direction in six setups, null buffers included, then calls
// the pin-count operations and hooks with extreme words. Each setup ends with the session's pin
// check and six processed blocks, so damage done by a query has a chance to show.
void CheckHostilePins(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    Session session(context, *module, context.seed() ^ 0x51);
    if (!session.Start(HostSettings{256, 48000})) return;
    const int32_t directions[] = {-1, 0, 1, 2, INT_MIN, INT_MAX};
    uint64_t tried = 0;
    struct Setup {
        int32_t mics;
        uint8_t layout;
    };
    const Setup setups[] = {{4, 0}, {4, 1}, {1, 0}, {500, 0}, {500, 1}, {7, 0}};
    for (const Setup& setup : setups) {
        session.SetMicCount(setup.mics);
        session.SetLayout(setup.layout);
        QZEffect* effect = session.host().effect();
        const int32_t n = session.settings().micCount;
        // The highest output pin: with layout 1 it is 1 for any count, with layout 0 it follows
        // the microphones, so 500 of them give pin 500.
        const int32_t directionPin = setup.layout == 1 ? 1 : n;
        // The extremes and the neighbours of the last pin: 4 microphones in layout 0 give -1, 0,
        // 1, 3, 4, 5 and so on. Where directionPin is 1 some values repeat, which does no harm.
        const int32_t pins[] = {-1, 0, 1, directionPin - 1, directionPin, directionPin + 1, 1000, INT_MAX, INT_MIN};
        for (int32_t direction : directions) {
            for (int32_t pin : pins) {
                context.Step("pin queries: pin %d, direction %d, %d microphones, layout %u", pin, direction, n,
                             setup.layout);
                // The result depends on the direction only, so output pin 1000 still has to give
                // 1.
                const int32_t expected = direction == PinInput ? 0 : direction == PinOutput ? 1 : -1;
                const bool exists =
                    direction == PinInput || (direction == PinOutput && pin >= 0 && pin <= directionPin);
                // exists takes any input pin as present, so an input pin other than 0 is added
                // here as out of contract.
                const bool hostile = !exists || (direction == PinInput && pin != 0);
                // A record may be written for any input pin and for output pins up to
                // directionPin, negative ones included; above it the record must stay untouched.
                ProbePinInfo(context, effect, pin, direction, expected,
                             direction == PinInput || (direction == PinOutput && pin <= directionPin));
                // Names follow a looser rule: any output pin may get one, while for input only pin
                // 0 may.
                ProbePinName(context, effect, pin, direction,
                             direction == PinInput ? pin == 0 : direction == PinOutput);
                ++context.figures().operations;
                // The result with a null record is not checked; the call only has to return.
                effect->GetPinInfo(pin, direction, nullptr);
                ++context.figures().operations;
                if (!effect->GetPinName(pin, direction, nullptr)) {
                    context.Fail("GetPinName(%d, %d, null) returned false", pin, direction);
                }
                tried += 2;
                if (hostile)
                    context.figures().hostileInputs += 4;
                else
                    context.figures().hostileInputs += 2;  // the null buffers
            }
            if (context.failed()) return;
        }
        // The pin-count operations and the host's hooks with extreme words: the
        // pins must stay as the effect's own settings declare them.
        context.Step("pin-count operations and hooks with extreme arguments, %d microphones, layout %u", n,
                     setup.layout);
        const int32_t words[] = {-1, 0, 1000, INT_MIN, INT_MAX};
        for (int32_t w : words) {
            // ~ cannot overflow, unlike a minus sign on INT_MIN: ~INT_MIN is INT_MAX and ~0 is -1.
            effect->ChangeInputPins(w, ~w);
            effect->ChangeOutputPins(w, w);
            effect->HostHook3(w);
            effect->HostHook4(w, w, w, w, w, w, w);
            effect->HostHook5(w, w);
            effect->HostHook8(w, w, w);
            effect->HostHook9(w, w, w);
            effect->HostHook10(w, w, w, w, w, w, w, w, w, w, w);
            effect->HostHook11(w, w, w, w);
            // Nine calls per word: two pin-count operations and seven hooks.
            context.figures().operations += 9;
            context.figures().hostileInputs += 9;
            tried += 9;
        }
        session.CheckPins();
        ProcessBlocks(session, 256, 6);
    }
    context.Summary(
        "%llu pin queries and pin-count or hook calls over 6 layouts, null record and name buffers included",
        static_cast<unsigned long long>(tried));
}

// Works on the raw effect first (unknown indices, null and misaligned pointers), where nothing may
// change, then through the session with values in and around the limits. The session keeps its own
// settings, so the raw writes must be ones that leave the effect as it was, or the two would
// disagree afterwards.
void CheckHostileProperties(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    Session session(context, *module, context.seed() ^ 0x52);
    if (!session.Start(HostSettings{512, 48000})) return;
    BareHost& host = session.host();
    QZEffect* effect = host.effect();
    uint64_t tried = 0;

    // Indices that do not exist, and the read-only one: nothing changes, nothing is written.
    const int32_t indices[] = {-1, 6, 1000, INT_MIN, INT_MAX, 4};
    for (int32_t index : indices) {
        context.Step("SetProperty and GetProperty with index %d", index);
        host.ClearMessages();
        const double value = 1.0;
        // Neither type is known to fit such an index, so a double and a 32-bit integer are both
        // offered.
        effect->SetProperty(index, &value, 0);
        const int32_t count = 2;
        effect->SetProperty(index, &count, 0);
        unsigned char out[16];
        std::memset(out, FillByte, sizeof out);
        const int32_t result = effect->GetProperty(index, out);
        context.figures().operations += 3;
        context.figures().hostileInputs += 3;
        tried += 3;
        if (result != 0) context.Fail("GetProperty(%d) returned %d, not 0", index, result);
        // Index 4 can be read, so its value may land in the buffer; for the others all 16 bytes
        // must keep the fill.
        if (index != 4) {
            for (unsigned char b : out) {
                if (b != FillByte) {
                    context.Fail("GetProperty(%d) wrote a value for a property that does not exist", index);
                    break;
                }
            }
        }
        if (host.messages().total != 0) context.Fail("SetProperty(%d) sent %u messages", index, host.messages().total);
    }
    const EffectSettings before = session.settings();
    session.SetMicCount(before.micCount);  // re-reads every setting through the session's checks
    session.SetDirection(before.directionDeg);

    context.Step("null value pointers");
    host.ClearMessages();
    for (int32_t index = 0; index < PropertyCount; ++index) {
        effect->SetProperty(index, nullptr, 0);
        effect->GetProperty(index, nullptr);
        context.figures().operations += 2;
        context.figures().hostileInputs += 2;
        tried += 2;
    }
    if (host.messages().total != 0)
        context.Fail("SetProperty with a null value sent %u messages", host.messages().total);

    context.Step("misaligned value pointers");
    {
        // Brings effect and session to 12.5 first, so the raw write below repeats the current
        // value and is not a change the session misses.
        session.SetDirection(12.5);
        alignas(8) unsigned char raw[24] = {};
        const double direction = 12.5;
        // memcpy can place the value at an odd address; storing through a misaligned double
        // pointer would itself be undefined behaviour.
        std::memcpy(raw + 1, &direction, sizeof direction);
        host.ClearMessages();
        effect->SetProperty(1, raw + 1, 0);  // the value it holds: no change, no message
        if (host.messages().total != 0)
            context.Fail("rewriting the direction through a misaligned pointer sent messages");
        int32_t got = 0;
        // raw is aligned to 8, so raw + 3 is misaligned for a 32-bit integer. The four bytes lie
        // over the stored direction, which is no longer needed by then.
        effect->GetProperty(0, raw + 3);
        std::memcpy(&got, raw + 3, sizeof got);
        if (got != session.settings().micCount)
            context.Fail("GetProperty(0) through a misaligned pointer gives %d", got);
        context.figures().operations += 2;
        context.figures().hostileInputs += 2;
        tried += 2;
    }

    // Valid counts run from 0 to 500; 501, 600, -1 and the extremes lie outside. The list ends on
    // 4, so the properties tested next run with microphones present.
    const int32_t counts[] = {0, 1, 500, 501, -1, 1000, INT_MIN, INT_MAX, 600, 2, 4};
    for (int32_t count : counts) {
        session.SetMicCount(count);
        ++context.figures().hostileInputs;
        ++tried;
        ProcessBlocks(session, 512, 3);
        // Stopping at the first bad value keeps its failure from being followed by others it
        // causes.
        if (context.failed()) return;
    }
    session.SetSpacing(0.02);
    // Values on the limits of 90 degrees, just past them, far past them and non-finite, with the
    // smallest subnormal, 5e-324. The last one, -33.3, is in range, so the spacings below meet a
    // direction other than 0.
    const double directions[] = {-90.0, 90.0, -90.000001, 90.000001, 120.0, -1e308, 1e308, Inf,
                                 -Inf,  NaN,  -0.0,       5e-324,    0.0,   45.5,   -33.3};
    for (double direction : directions) {
        session.SetDirection(direction);
        ++context.figures().hostileInputs;
        ++tried;
        ProcessBlocks(session, 512, 3);
        if (context.failed()) return;
    }
    // The same pattern around 0 and 100; ending on 0.01 leaves an ordinary spacing for the speed
    // and layout tests.
    const double spacings[] = {0.0, 100.0, -1e-300, -1.0, 100.000001, 150.0, 1e308, Inf, -Inf, NaN, 5e-324, 0.5, 0.01};
    for (double spacing : spacings) {
        session.SetSpacing(spacing);
        ++context.figures().hostileInputs;
        ++tried;
        ProcessBlocks(session, 512, 3);
        if (context.failed()) return;
    }
    const int32_t speeds[] = {1, 7, -1, INT_MIN, INT_MAX, 3, 2, 0};
    for (int32_t speed : speeds) {
        session.SetSpeed(speed);
        ++context.figures().hostileInputs;
        ++tried;
        ProcessBlocks(session, 512, 4);
        if (context.failed()) return;
    }
    // Layout bytes other than 0 and 1 are stored as given; what they lay out is
    // the effect's choice, so only its consistency is checked.
    const uint8_t layouts[] = {1, 2, 255, 0, 1, 0};
    for (uint8_t layout : layouts) {
        session.SetLayout(layout);
        ++context.figures().hostileInputs;
        ++tried;
        // Layouts 2 and 255 are set but not processed; the 0 that follows them brings back a known
        // layout before the next blocks.
        if (layout <= 1) ProcessBlocks(session, 512, 3);
        if (context.failed()) return;
    }
    context.Summary("%llu hostile property writes and reads; worst error %.2g of the input peak",
                    static_cast<unsigned long long>(tried), session.worstError());
}

// Sends each size in both layouts, and then each rate, with all three flags, and processes blocks
// after a change where the size and level allow it. For sizes, flag 1 is counted as the ordinary
// one, 0 and 2 as hostile.
void CheckFrameAndRateChanges(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    Session session(context, *module, context.seed() ^ 0x53);
    if (!session.Start(HostSettings{1024, 48000})) return;
    session.SetDirection(40.0);
    session.SetSpacing(0.03);
    uint64_t tried = 0;
    const int32_t flags[] = {0, 1, 2};
    // Negative sizes are no frame at all: the effect must take them, and the host hands no Process then.
    const int32_t sizes[] = {0, 1, 44100, 48000, 96000, 192000, 768000, 1 << 20, 1 << 28, INT_MAX, -1, INT_MIN, 1024};
    for (uint8_t layout : {uint8_t{0}, uint8_t{1}}) {
        session.SetLayout(layout);
        for (int32_t size : sizes) {
            for (int32_t flag : flags) {
                session.ChangeFrameSize(size, flag);
                context.figures().hostileInputs += flag == 1 ? 0 : 1;
                ++tried;
                // Read back from the host and not taken from size, since the change may not have
                // been adopted.
                const int32_t frames = session.host().frameSize();
                // The host hands frames it can hold: at most 2^24 doubles over all pins
                // (at level 1, 2^18: a short run under valgrind). Below level 3 a
                // refused change (flag 0 or 2) is not followed by processing.
                const int64_t doubles = static_cast<int64_t>(frames) * (session.settings().micCount + 1);
                // With 4 microphones a frame of 48000 is 240000 doubles and fits 2^18 = 262144;
                // one of 96000 is 480000 and fits only from level 3 on. The product above is taken
                // in 64 bits, as INT_MAX times 5 would overflow 32.
                const int64_t limit = context.level() >= 3 ? int64_t{1} << 24 : int64_t{1} << 18;
                if (frames >= 0 && doubles <= limit && (flag == 1 || context.level() >= 3)) {
                    ProcessBlocks(session, frames, frames > 100000 ? 1 : 2);
                }
                if (context.failed()) return;
            }
        }
        // Puts the frame back to 1024, which the second layout starts from and the rate tests
        // process with.
        session.ChangeFrameSize(1024, 1);
    }
    const int32_t rates[] = {0, 1, 44100, 48000, 96000, 192000, 768000, -48000, INT_MAX, INT_MIN, 48000};
    for (int32_t rate : rates) {
        for (int32_t flag : flags) {
            session.ChangeSampleRate(rate, flag);
            // A rate of 0 or below is hostile with any flag, a positive one only with 0 or 2.
            context.figures().hostileInputs += (flag == 1 && rate > 0) ? 0 : 1;
            ++tried;
            // Below level 3 blocks follow only flag 1. That includes rates of 0, -48000 and
            // INT_MIN: the effect has to process after those as well.
            if (flag == 1 || context.level() >= 3) ProcessBlocks(session, 1024, 3);
            if (context.failed()) return;
        }
    }
    context.Summary("%llu frame-size and sample-rate changes in both layouts; worst error %.2g of the input peak",
                    static_cast<unsigned long long>(tried), session.worstError());
}

}  // namespace kestrivox::validate
