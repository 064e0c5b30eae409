// kestrivox info: what the module tells a host about itself: description,
// property declarations (as received through message 27), pins and latency.
#include <cmath>
#include <cstdio>
#include <span>

#include "host/effect_facts.h"
#include "host/split_plan.h"
#include "tools/array_session.h"
#include "tools/commands.h"
#include "tools/process_job.h"

namespace kestrivox::tools {

namespace {

// The defaults in this text are plain words. The 48000 also stands in RunInfo's value_or for
// --rate, so change the two together.
void PrintHelp() {
    std::printf(
        "Usage: kestrivox info [options]\n\n"
        "Loads the effect module and prints what a host learns from it: the display name, type code\n"
        "and description words, the six properties with captions, value types, ranges and list items\n"
        "as declared, the input and output pins with their names and records for the chosen layout,\n"
        "the latency, measured with an impulse, the largest aperture ((mics - 1) x spacing) whose\n"
        "delays one effect instance holds (-512 to 511 samples) at the chosen rate and direction, and\n"
        "the plan the tools run the array by: one effect instance, or sub-arrays when the delays leave\n"
        "256 samples (with the instances, extra latency, memory and expected accuracy).\n\n"
        "  --mics N            microphones for the pin list (default 4)\n"
        "  --layout LAYOUT     parallel or serial (default parallel)\n"
        "  --spacing M, --direction DEG\n"
        "                      array geometry, shown in the property values\n"
        "  --rate HZ           sample rate the host reports (default 48000)\n"
        "  --frame N           frame size the host reports (default 1024)\n"
        "  --module PATH       the effect module (as for 'kestrivox process')\n"
        "  -h, --help          this help\n");
}

const char* TypeName(int32_t type) {
    switch (type) {
        case PropertyTypeInt32: return "int32";
        case PropertyTypeDouble: return "double";
        case PropertyTypeFlag: return "flag";
        default: return "unknown type";
    }
}

const char* PinTypeName(int32_t type) {
    switch (type) {
        case PinTypeFrame: return "frame";
        case PinTypeSerialBlock: return "serial block";
        case PinTypeValue: return "value";
        default: return "unknown";
    }
}

// Chooses the wording by the kind of block the declaration carries. The numbers come from the
// declaration itself, not from the live host, so they stay as the module first sent them.
std::string Limits(const host::PropertyDeclaration& d) {
    char text[128];
    switch (d.blockKind) {
        case BlockKindRange:
            std::snprintf(text, sizeof text, "range %g to %g", d.rangeLower, d.rangeUpper);
            return text;
        case BlockKindList: {
            // Each item adds a trailing comma and the last one is taken off afterwards: captions A
            // and B with values 0 and 1 give list: "A" = 0, "B" = 1. An empty list has no comma to
            // drop, and without the check the colon would go instead.
            std::string items = "list:";
            for (const host::ListItemCopy& item : d.items)
                items += " \"" + item.caption + "\" = " + std::to_string(item.value) + ",";
            if (!d.items.empty()) items.pop_back();
            return items;
        }
        case BlockKindLabelPair: return "1 = \"" + d.labelOne + "\", 0 = \"" + d.labelZero + "\"";
        // hasBlock tells a block of a kind not handled above from a declaration that came with no
        // block at all.
        default: return d.hasBlock ? "block of kind " + std::to_string(d.blockKind) : "no limits declared";
    }
}

// Asks the host for the value at the time of the call, unlike Limits, which reads only the
// declaration. RunInfo calls it after Apply, so the report shows the values the options led to.
// The getter has to match the declared value type, hence the switch.
std::string CurrentValue(host::ReferenceHost& host, const host::PropertyDeclaration& d) {
    char text[64];
    switch (d.valueType) {
        case PropertyTypeInt32: {
            int32_t v = host.GetPropertyInt(d.index);
            std::string s = std::to_string(v);
            // A value that matches no list item is printed as the bare number.
            for (const host::ListItemCopy& item : d.items)
                if (item.value == v) s += " (" + item.caption + ")";
            return s;
        }
        case PropertyTypeDouble:
            std::snprintf(text, sizeof text, "%.10g", host.GetPropertyDouble(d.index));
            return text;
        case PropertyTypeFlag: {
            uint8_t v = host.GetPropertyByte(d.index);
            // to_string takes the byte as an integer, so a flag of 1 prints as the digit 1 and not
            // as a control character.
            std::string s = std::to_string(v);
            // Only 1 takes the first label; any other byte value takes the label for 0.
            if (d.blockKind == BlockKindLabelPair) s += " (" + (v == 1 ? d.labelOne : d.labelZero) + ")";
            return s;
        }
        default: return "?";
    }
}

// Prints one pin twice over on a single line: first in words, then as the five raw fields in
// parentheses, so that a type PinTypeName doesn't know can still be read as a number.
void PrintPin(host::ReferenceHost& host, const char* side, int32_t pin, int32_t direction, const PinInfo& r) {
    std::string name = host.PinName(pin, direction).value_or("(no name)");
    std::printf("  %-6s %3d  %-18s type %d (%s), %s, %d value%s per frame (record: %d, %d, %d, %d, %d)\n", side, pin,
                name.c_str(), r.pinType, PinTypeName(r.pinType), r.isSampled ? "sampled" : "single value", r.valueCount,
                r.valueCount == 1 ? "" : "s", r.hostWord, r.pinType, r.isSampled, r.valueCount, r.valueCount2);
}

// Where an impulse comes out on Mic[0] with the source straight ahead.
int64_t MeasureLatency(const ArraySession& session, int32_t rate) {
    // The probe has its own session with a fixed 1024-sample frame, whatever --frame says, because
    // the sample positions below are worked out as call * 1024 plus the index in the block.
    ArraySession probe(session, 1024, rate);
    probe.host().SetLogging(false);
    probe.host().Reset();
    std::vector<double> frame(1024, 0.0);
    frame[0] = 1.0;
    // Stays -1 when the output is silent throughout, since no sample is then greater than the
    // starting peak of 0.
    int64_t best = -1;
    double peak = 0.0;
    // Three blocks cover output samples 0 to 3071. The 1536 samples named in the report (1024 +
    // 512) fall in the second: call 1, index 512, so 1 * 1024 + 512.
    for (int call = 0; call < 3; ++call) {
        probe.host().Process(frame.data(), 1024);
        // The impulse belongs to the first block alone; the later calls feed silence and only
        // bring out the delayed response.
        frame[0] = 0.0;
        std::span<const double> out = probe.host().MicOutput(0);
        // Magnitudes are compared, so a negative peak counts too, and the strict comparison keeps
        // the earliest of equal peaks.
        for (std::size_t i = 0; i < out.size(); ++i)
            if (std::fabs(out[i]) > peak) {
                peak = std::fabs(out[i]);
                best = call * 1024 + static_cast<int64_t>(i);
            }
    }
    return best;
}

}  // namespace

// Parses the options, opens a session on the module and prints the report from top to bottom. The
// order matters around Apply: the declarations are collected before it, while the property values,
// pins, aperture and plan are read after it. Bad options leave as UsageError.
int RunInfo(const std::vector<std::string>& args) {
    ParsedArgs parsed("info", args,
                      {{"--mics", nullptr, "N"},
                       {"--layout", nullptr, "LAYOUT"},
                       {"--spacing", nullptr, "M"},
                       {"--direction", nullptr, "DEG"},
                       {"--rate", nullptr, "HZ"},
                       {"--frame", nullptr, "N"},
                       {"--module", nullptr, "PATH"},
                       {"--help", "-h", nullptr}});
    // Answered before the module is located, so the help works where no module can be found.
    if (parsed.Has("--help")) {
        PrintHelp();
        return ExitOk;
    }
    if (!parsed.positionals().empty()) throw UsageError("unexpected argument '" + parsed.positionals()[0] + "'");
    ArrayRequest request;
    // The bounds span all of int32, so this call sets no narrower limit on the microphone count.
    request.mics = parsed.Int("--mics", INT32_MIN, INT32_MAX, MicsRange);
    request.spacing = parsed.Double("--spacing");
    request.direction = parsed.Double("--direction");
    // Choice gives the position in the list, so 1 means serial. Without the option, request.serial
    // is left as it was.
    if (auto layout = parsed.Choice("--layout", {"parallel", "serial"})) request.serial = *layout == 1;
    // The lower bound of 1 also keeps the division by rate in the latency line away from zero.
    int32_t rate = parsed.Int("--rate", 1, INT32_MAX, "a rate in hertz, 1 or more").value_or(48000);
    int32_t frame = parsed.Int("--frame", 1, MaxFrame).value_or(DefaultFrame);

    ArraySession session(LocateModule(parsed.Value("--module")), frame, rate);
    host::ModuleDescription d = session.module().Describe();
    std::printf("Module:        %s\n", session.modulePath().c_str());
    std::printf("Display name:  %s\n", d.name.c_str());
    std::printf("Type code:     %d\n", d.typeCode);
    std::printf("Description:   words 0, 1, 3, 4 = %d, %d, %d, %d (default input pins, output pins, ...)\n", d.words[0],
                d.words[1], d.words[3], d.words[4]);
    std::printf("Host settings: %d Hz, frames of %d samples\n\n", rate, frame);

    // The declarations in the order they arrived, before any value changed.
    std::vector<host::PropertyDeclaration> declared;
    // The host's log holds other messages as well; only declarations that carry a property are
    // copied out, in log order.
    for (const host::LoggedMessage& m : session.host().log())
        if (m.code == MsgDeclareProperty && m.property) declared.push_back(*m.property);
    // From here on the report uses the returned state, not the request, whose fields are unset for
    // options that were not given.
    ArrayState state = session.Apply(request, true);

    std::printf("Properties (%zu, in the order declared):\n", declared.size());
    for (const host::PropertyDeclaration& p : declared) {
        std::printf("  [%d] \"%s\"\n", p.index, p.caption.c_str());
        std::printf("      %s (%d byte%s), %s, %s; value %s\n", TypeName(p.valueType), p.valueSize,
                    p.valueSize == 1 ? "" : "s", p.settable ? "settable" : "read-only", Limits(p).c_str(),
                    CurrentValue(session.host(), p).c_str());
    }

    std::printf("\nPins (%s layout, %d microphone%s, frames of %d):\n", state.serial ? "Serial" : "Parallel",
                state.mics, state.mics == 1 ? "" : "s", frame);
    // Zero-initialised, so each field has a defined value when the record is printed.
    PinInfo input{};
    session.host().GetPinInfo(0, PinInput, input);
    PrintPin(session.host(), "input", 0, PinInput, input);
    const auto& pins = session.host().outputPins();
    for (std::size_t pin = 0; pin < pins.size(); ++pin) {
        // With more than 12 pins only the first four and the last four are listed. For 16 pins
        // that is 0 to 3, one line saying 8 more, then 12 to 15. The test is written as pin + 4 <
        // size to keep the unsigned arithmetic from wrapping.
        if (pins.size() > 12 && pin >= 4 && pin + 4 < pins.size()) {
            // Printed at pin 4 only, so the whole gap gets a single line.
            if (pin == 4) std::printf("  ... %zu more microphone pins ...\n", pins.size() - 8);
            continue;
        }
        PrintPin(session.host(), "output", static_cast<int32_t>(pin), PinOutput, pins[pin]);
    }

    // The measured figure is printed beside the constant and not compared with it; a difference
    // shows in the text and does not change the exit code.
    int64_t latency = MeasureLatency(session, rate);
    // The factor 1000.0 makes the division a floating-point one: 1536 samples at 48000 Hz are
    // 32.000 ms.
    std::printf(
        "\nLatency:       %lld samples (%.3f ms at %d Hz): one 1024-sample block plus the filters'\n"
        "               512-sample centring delay; measured: an impulse arrives on Mic[0] at sample %lld\n",
        static_cast<long long>(host::EffectLatency), host::EffectLatency * 1000.0 / rate, rate,
        static_cast<long long>(latency));
    std::printf("Alias distance: %.6g m (687.4 / sample rate)\n", state.aliasDistance);
    // The filters hold delays of -512 to 511 samples; wider arrays run as sub-arrays (the plan below).
    const double aperture = MaxHeldAperture(state.direction, rate), anyDirection = MaxHeldAperture(90.0, rate);
    // An infinite aperture stands for a direction without delays, where no width is too large; it
    // gets words of its own, as %g would print it as inf.
    if (std::isinf(aperture))
        std::printf("Largest aperture: any at %g degrees (broadside: no delays); %.6g m at any direction\n",
                    state.direction, anyDirection);
    else
        std::printf("Largest aperture: %.6g m at %d Hz and %g degrees; %.6g m at any direction\n", aperture, rate,
                    state.direction, anyDirection);
    // The array's own aperture, for comparison: 4 microphones at 0.05 m give 3 * 0.05 = 0.15 m.
    std::printf(
        "                ((mics - 1) x spacing whose delays one effect instance holds, -512 to 511 samples;\n"
        "                this array: %.6g m)\n",
        (state.mics - 1) * state.spacing);

    // How the tools run this array: one instance, or sub-arrays for delays beyond the filters' reach.
    host::ArrayGeometry geometry;
    // Filled from the applied state, so that the plan belongs to the same values as the lines
    // above it.
    geometry.mics = state.mics;
    geometry.spacing = state.spacing;
    geometry.directionDeg = state.direction;
    geometry.rate = rate;
    // Any sweep value other than 0, a negative one included, counts as a moving source.
    geometry.sweeping = state.sweepValue != 0;
    geometry.frameSize = frame;
    host::SplitPlan plan;
    std::string refusal;
    host::PlanStatus status = host::PlanArray(geometry, host::DefaultMemoryLimit(), plan, refusal);
    // The plan is described whatever the status. A refusal is part of what this command reports,
    // so it adds a line and the exit code stays ExitOk.
    std::printf("\nArray plan (how 'kestrivox process' runs these settings):\n%s", host::DescribePlan(plan).c_str());
    if (status != host::PlanStatus::Ok) std::printf("Refused:        %s\n", refusal.c_str());
    return ExitOk;
}

}  // namespace kestrivox::tools
