// Writes the bundle's data, manifest.ttl and kestrivox.ttl, into a folder.
// Port names, defaults, the direction's range and the sweep's choices come
// from the effect module itself, loaded in the reference host, so the data
// always describes the effect the bundle carries.
//   kestrivox_lv2_turtle MODULE_PATH OUTPUT_FOLDER
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/effect_facts.h"
#include "host/module_library.h"
#include "host/reference_host.h"
#include "lv2/array_plugin.h"
#include "lv2/effect_panel.h"
#include "lv2/ports.h"

namespace kestrivox::lv2 {

namespace {

// Both output files start with this block. A prefix used by ControlPorts or Plugin has to be
// declared here, or a Turtle parser rejects the file.
constexpr const char* Prefixes =
    "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
    "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n\n";

// The spacing range: the effect clamps to it but declares no range block.
constexpr double SpacingMinimum = 0.0;
// Also written as the upper bound of the alias-distance output port.
constexpr double SpacingMaximum = 100.0;

// Carries a message from any depth up to Main, including out of constructors, which cannot return
// an error. It does not derive from std::exception, so Main catches it separately.
struct Failure {
    std::string message;
};

// A Turtle decimal that reads back as the same double.
std::string Decimal(double value) {
    // The longest finite result has 24 characters: a sign, 17 digits, a point and an exponent such
    // as e-308.
    char text[64];
    // 17 significant digits are enough to restore any finite double exactly.
    std::snprintf(text, sizeof text, "%.17g", value);
    std::string s = text;
    // A whole number prints without a point: 90 becomes 90.0, since Turtle would read a bare 90 as
    // an integer. 0.01 and 1e+20 stay as they are.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// Makes a Turtle string literal. Quotes and backslashes get a backslash in front, so a caption
// such as 5" becomes "5\"" and does not end the literal early.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// What the data says about the effect, read from a fresh instance.
struct EffectFacts {
    // The defaults are what the properties hold before anything is set; the limits come from the
    // direction's declared range.
    double directionDefault = 0.0, directionLower = 0.0, directionUpper = 0.0;
    double spacingDefault = 0.0;
    int32_t sweepDefault = 0;
    std::vector<host::ListItemCopy> sweepItems;  // in value order
};

// Keeps a module and one effect from it together for as long as the data is being read. The
// constructor either finishes with a usable panel_ or throws Failure, so the accessors need no
// null checks. References from host() and panel() end with this object.
class LoadedEffect {
public:
    // With `mics` at 0 the effect keeps its own microphone count. The properties must be declared
    // before FindPanel can look them up, and found before the count can be set.
    LoadedEffect(const std::string& modulePath, int32_t mics) {
        std::string error;
        module_ = host::ModuleLibrary::Open(modulePath, error);
        if (module_ == nullptr) throw Failure{error};
        host_ = std::make_unique<host::ReferenceHost>();
        if (!host_->Load(*module_, error)) throw Failure{modulePath + ": " + error};
        host_->DeclareProperties();
        if (!FindPanel(*host_, panel_, error)) throw Failure{modulePath + ": " + error};
        if (mics > 0) host_->SetPropertyInt(panel_.mics, mics);
        // The host's count shows whether the effect took the request; a different count would give
        // pins that do not match the ports written.
        if (mics > 0 && host_->micCount() != mics)
            throw Failure{modulePath + " does not take " + std::to_string(mics) + " microphones"};
    }
    ~LoadedEffect() { host_.reset(); }

    host::ReferenceHost& host() { return *host_; }
    const EffectPanel& panel() const { return panel_; }
    // A pin without a name stops the run, so no port is written with an empty name in its place.
    std::string PinName(int32_t pin, int32_t direction) {
        std::optional<std::string> name = host_->PinName(pin, direction);
        if (!name) throw Failure{"the effect names no pin " + std::to_string(pin)};
        return *name;
    }

private:
    // Must stay declared before host_. When the constructor throws, the destructor body does not
    // run and members go in reverse order, so the effect is still released before its library.
    std::unique_ptr<host::ModuleLibrary> module_;
    std::unique_ptr<host::ReferenceHost> host_;
    EffectPanel panel_;
};

// Returns copies, because the loaded effect and the declarations it refers to are gone when this
// function ends.
EffectFacts ReadFacts(const std::string& modulePath) {
    // 0 sets no property, so the values read below are the effect's defaults.
    LoadedEffect effect(modulePath, 0);
    host::ReferenceHost& host = effect.host();
    const EffectPanel& panel = effect.panel();
    EffectFacts facts;
    const host::PropertyDeclaration& direction = host.declarations().at(panel.direction);
    // The range limits are read only once the declaration is known to carry a range.
    if (direction.blockKind != BlockKindRange) throw Failure{"the direction declares no range"};
    facts.directionLower = direction.rangeLower;
    facts.directionUpper = direction.rangeUpper;
    facts.directionDefault = host.GetPropertyDouble(panel.direction);
    facts.spacingDefault = host.GetPropertyDouble(panel.spacing);
    facts.sweepDefault = host.GetPropertyInt(panel.sweep);
    facts.sweepItems = host.declarations().at(panel.sweep).items;
    // ControlPorts takes the port's minimum from the first item and its maximum from the last.
    // Items declared as 2, 0, 3, 1 must therefore become 0, 1, 2, 3, or the limits would be 2 and
    // 1.
    std::sort(facts.sweepItems.begin(), facts.sweepItems.end(),
              [](const host::ListItemCopy& a, const host::ListItemCopy& b) { return a.value < b.value; });
    // front() and back() on an empty list are undefined, so ControlPorts depends on this check.
    if (facts.sweepItems.empty()) throw Failure{"the sweep declares no choices"};
    return facts;
}

// Writes the six control ports as one Turtle object list and leaves it open: the last bracket has
// neither a comma nor a full stop after it. Plugin carries on with the audio ports and ends the
// statement. The indices come from PortIndex, which ArrayPlugin::Connect uses too, so data and
// code agree on them.
void ControlPorts(std::ostream& out, const EffectFacts& facts) {
    out << "\tlv2:port [\n"
        << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << PortDirection << " ;\n"
        << "\t\tlv2:symbol \"direction\" ;\n"
        << "\t\tlv2:name \"Source Direction\" ;\n"
        << "\t\trdfs:comment \"Angle of the far-field source from broadside; positive angles delay the higher "
           "microphones.\" ;\n"
        << "\t\tlv2:default " << Decimal(facts.directionDefault) << " ;\n"
        << "\t\tlv2:minimum " << Decimal(facts.directionLower) << " ;\n"
        << "\t\tlv2:maximum " << Decimal(facts.directionUpper) << " ;\n"
        << "\t\tunits:unit units:degree\n"
        << "\t] , [\n"
        << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << PortSpacing << " ;\n"
        << "\t\tlv2:symbol \"spacing\" ;\n"
        << "\t\tlv2:name \"Mic Distance\" ;\n"
        << "\t\trdfs:comment \"Distance between neighbouring microphones.\" ;\n"
        << "\t\tlv2:default " << Decimal(facts.spacingDefault) << " ;\n"
        << "\t\tlv2:minimum " << Decimal(SpacingMinimum) << " ;\n"
        << "\t\tlv2:maximum " << Decimal(SpacingMaximum) << " ;\n"
        << "\t\tunits:unit units:m\n"
        << "\t] , [\n"
        << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << PortSweep << " ;\n"
        << "\t\tlv2:symbol \"sweep\" ;\n"
        << "\t\tlv2:name \"Circolar Source Moving\" ;\n"
        << "\t\trdfs:comment \"Moves the source one degree at a time from -90 to 90 degrees and back to -90.\" ;\n"
        << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n"
        << "\t\tlv2:default " << facts.sweepDefault << " ;\n"
        << "\t\tlv2:minimum " << facts.sweepItems.front().value << " ;\n"
        << "\t\tlv2:maximum " << facts.sweepItems.back().value << " ;\n";
    // The first item carries the predicate and the others only its indentation; a comma follows
    // each item but the last. Four choices give one lv2:scalePoint with three commas.
    for (std::size_t i = 0; i < facts.sweepItems.size(); ++i)
        out << (i == 0 ? "\t\tlv2:scalePoint " : "\t\t\t") << "[ rdfs:label " << Quoted(facts.sweepItems[i].caption)
            << " ; rdf:value " << facts.sweepItems[i].value << " ]"
            << (i + 1 < facts.sweepItems.size() ? " ,\n" : "\n");
    // Closes the sweep port, whose last property ends without a semicolon.
    out << "\t] , [\n"
        << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << PortCurrentDirection << " ;\n"
        << "\t\tlv2:symbol \"current_direction\" ;\n"
        << "\t\tlv2:name \"Current Direction\" ;\n"
        << "\t\trdfs:comment \"The source direction the effect uses now; the sweep moves it.\" ;\n"
        << "\t\tlv2:minimum " << Decimal(facts.directionLower) << " ;\n"
        << "\t\tlv2:maximum " << Decimal(facts.directionUpper) << " ;\n"
        << "\t\tunits:unit units:degree\n"
        << "\t] , [\n"
        << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << PortAliasDistance << " ;\n"
        << "\t\tlv2:symbol \"alias_distance\" ;\n"
        << "\t\tlv2:name \"Spatial-Alias Critical Distance\" ;\n"
        << "\t\trdfs:comment \"Twice the speed of sound over the sample rate.\" ;\n"
        << "\t\tlv2:minimum 0.0 ;\n"
        << "\t\tlv2:maximum " << Decimal(SpacingMaximum) << " ;\n"
        << "\t\tunits:unit units:m\n"
        << "\t] , [\n"
        << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << PortLatency << " ;\n"
        << "\t\tlv2:symbol \"latency\" ;\n"
        << "\t\tlv2:name \"Latency\" ;\n"
        << "\t\trdfs:comment \"Every microphone lags the input by this much on top of its own delay.\" ;\n"
        // The designation is how LV2 names the latency port today; older hosts look
        // for the port property, which the core marks deprecated.
        << "\t\tlv2:designation lv2:latency ;\n"
        << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprops:notOnGUI ;\n"
        << "\t\tlv2:minimum 0 ;\n"
        << "\t\tlv2:maximum " << host::EffectLatency << " ;\n"
        << "\t\tunits:unit units:frame\n"
        << "\t]";
}

// Writes the full description of one array size. `facts` is shared by the sizes, while the pin
// names are read from an effect set to this count.
void Plugin(std::ostream& out, const std::string& modulePath, int32_t mics, const EffectFacts& facts) {
    // Throws when the module refuses this count, before any text for this size is added.
    LoadedEffect effect(modulePath, mics);
    out << "<" << PluginUri(mics) << ">\n"
        << "\ta lv2:Plugin , lv2:SpatialPlugin ;\n"
        << "\tdoap:name \"Kestrivox " << mics << "-Mic Array\" ;\n"
        << "\trdfs:comment \"What a uniform linear array of " << mics
        << " microphones records of one far-field source playing the input.\" ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable ;\n";
    ControlPorts(out, facts);
    out << " , [\n"
        << "\t\ta lv2:InputPort , lv2:AudioPort ;\n"
        << "\t\tlv2:index " << PortInput << " ;\n"
        << "\t\tlv2:symbol \"input\" ;\n"
        << "\t\tlv2:name " << Quoted(effect.PinName(0, PinInput)) << "\n"
        << "\t]";
    // Port index and symbol both follow the microphone number: 8 microphones give indices 7 to 14
    // and symbols mic_0 to mic_7. Each block begins with the comma that continues the port list.
    for (int32_t mic = 0; mic < mics; ++mic)
        out << " , [\n"
            << "\t\ta lv2:OutputPort , lv2:AudioPort ;\n"
            << "\t\tlv2:index " << PortFirstMic + static_cast<uint32_t>(mic) << " ;\n"
            << "\t\tlv2:symbol \"mic_" << mic << "\" ;\n"
            << "\t\tlv2:name " << Quoted(effect.PinName(mic, PinOutput)) << "\n"
            << "\t]";
    // The full stop ends the statement that began with the plug-in's identifier.
    out << " .\n";
}

void Write(const std::string& path, const std::string& text) {
    // Binary mode keeps the line ends as '\n' on every platform. An existing file is replaced, but
    // a missing folder is not created.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the buffer, so the check below also sees errors that appear only then, such
    // as a full disk. A failed open is caught there too.
    file.close();
    if (!file) throw Failure{"cannot write " + path};
}

}  // namespace

// Returns 0 on success, 1 when loading, reading or writing fails, and 2 for a wrong number of
// arguments.
int Main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kestrivox_lv2_turtle MODULE_PATH OUTPUT_FOLDER\n");
        return 2;
    }
    try {
        std::string modulePath = argv[1];
        std::string folder = std::string(argv[2]) + "/";
        // Read once, so the control ports of every array size get the same defaults and limits.
        EffectFacts facts = ReadFacts(modulePath);

        // Both texts are built in memory before the first Write, so an effect that fails at any
        // size leaves existing files untouched.
        std::ostringstream manifest;
        manifest << Prefixes;
        // The manifest only names each plug-in, its binary and the file with the details. Both
        // loops use ArraySizes, as the descriptors do, so the three lists match.
        for (int32_t mics : ArraySizes)
            manifest << "<" << PluginUri(mics) << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << AdapterFileName
                     << "> ;\n\trdfs:seeAlso <kestrivox.ttl> .\n\n";
        std::ostringstream plugins;
        plugins << Prefixes;
        for (int32_t mics : ArraySizes) {
            Plugin(plugins, modulePath, mics, facts);
            plugins << "\n";
        }
        // Two separate writes: if the second fails, the new manifest is already in place.
        Write(folder + "manifest.ttl", manifest.str());
        Write(folder + "kestrivox.ttl", plugins.str());
        return 0;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "kestrivox_lv2_turtle: %s\n", failure.message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrivox_lv2_turtle: %s\n", e.what());
    }
    // Reached only after one of the handlers above has printed its message.
    return 1;
}

}  // namespace kestrivox::lv2

int main(int argc, char** argv) { return kestrivox::lv2::Main(argc, argv); }
