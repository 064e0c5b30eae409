/*
 * Turns the JSON text of a scene into a checked Scene. ReadScene loads the file, derives the
 * folder that relative audio paths start from and calls ParseScene, which walks the document from
 * the root down through ReadSource and ReadNoise. Small helpers check kind, range and spelling and
 * throw through Bad with the path of the field, so the first bad field ends the parse and no
 * partial Scene is returned. Absent optional fields keep the defaults of the structs.
 */
#include "tools/scene_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "tools/cli_common.h"
#include "tools/json_value.h"

namespace kestrivox::tools {

namespace {

// SceneSchemaHelp spells out several of these limits, and the too-many-sources message repeats
// MaxSources, as literal text, so a change here needs the same change there.
constexpr int32_t MaxMics = 500;
constexpr double MaxSpacing = 100.0;
constexpr int32_t MaxSceneFrame = 1 << 20;
constexpr int32_t MaxSceneRate = 1 << 22;
constexpr std::size_t MaxSources = 256;
constexpr double MaxStartSeconds = 86400.0;
constexpr double MaxGainDb = 200.0;
constexpr double MaxSeed = 9007199254740992.0;  // 2^53: every integer below is exact in JSON

// The noreturn lets Choice end in this call without a return statement, and lets Need dereference
// its pointer after the check.
[[noreturn]] void Bad(const std::string& where, const std::string& what) {
    throw RuntimeError("scene: " + where + ": " + what);
}

// Runs before the fields of an object are read, so a misspelt optional name fails instead of
// silently leaving its default. An empty `where` stands for the root: the path is then `key`
// alone, with no leading dot.
void OnlyKeys(const JsonValue& object, const std::string& where, const std::set<std::string>& allowed) {
    for (const auto& [key, value] : object.members()) {
        (void)value;
        if (allowed.count(key) == 0) {
            std::string list;
            for (const std::string& a : allowed) list += (list.empty() ? "" : ", ") + a;
            Bad(where.empty() ? key : where + "." + key, "unknown field (expected one of: " + list + ")");
        }
    }
}

const JsonValue& Need(const JsonValue& object, const std::string& where, const std::string& key) {
    const JsonValue* v = object.Find(key);
    if (!v) Bad(where.empty() ? key : where + "." + key, "missing");
    return *v;
}

std::string Path(const std::string& where, const std::string& key) { return where.empty() ? key : where + "." + key; }

void NeedKind(const JsonValue& v, JsonValue::Kind kind, const std::string& where) {
    if (v.kind() != kind)
        Bad(where, std::string("must be ") + JsonValue::KindName(kind) + ", not " + JsonValue::KindName(v.kind()));
}

double Number(const JsonValue& v, const std::string& where, double lowest, double highest) {
    NeedKind(v, JsonValue::Kind::Number, where);
    double x = v.AsNumber();
    if (x < lowest || x > highest) {
        std::ostringstream range;
        range << "must be from " << lowest << " to " << highest << ", not " << x;
        Bad(where, range.str());
    }
    return x;
}

int32_t Integer(const JsonValue& v, const std::string& where, int32_t lowest, int32_t highest) {
    double x = Number(v, where, lowest, highest);
    if (x != std::floor(x)) Bad(where, "must be a whole number, not " + JsonNumber(x));
    return static_cast<int32_t>(x);
}

// Matches without regard to case and returns the listed spelling, so callers can compare with it
// directly: "Pink" comes back as "pink". Entries in `choices` must be lower case, or nothing could
// match them.
std::string Choice(const JsonValue& v, const std::string& where, const std::vector<std::string>& choices) {
    NeedKind(v, JsonValue::Kind::String, where);
    std::string lower;
    for (char c : v.AsString()) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& c : choices)
        if (lower == c) return c;
    std::string list;
    for (const std::string& c : choices) list += (list.empty() ? "" : ", ") + c;
    Bad(where, "must be one of " + list + ", not \"" + v.AsString() + "\"");
}

// `a.wav` in folder `scenes` becomes `scenes/a.wav`. An absolute path, or an empty folder, leaves
// the name as it is; a relative name then counts from the working directory.
std::string Resolve(const std::string& file, const std::string& folder) {
    if (file.empty() || file[0] == '/' || folder.empty()) return file;
    return folder + "/" + file;
}

SceneSource ReadSource(const JsonValue& v, const std::string& where, const std::string& folder) {
    NeedKind(v, JsonValue::Kind::Object, where);
    OnlyKeys(v, where, {"file", "channel", "direction", "sweep", "gain_db", "start"});
    SceneSource s;
    const JsonValue& file = Need(v, where, "file");
    NeedKind(file, JsonValue::Kind::String, Path(where, "file"));
    if (file.AsString().empty()) Bad(Path(where, "file"), "must name an audio file");
    s.file = Resolve(file.AsString(), folder);
    // `channel` stays unset when absent, so a caller can tell no choice from an explicit 1.
    if (const JsonValue* c = v.Find("channel")) s.channel = Integer(*c, Path(where, "channel"), 1, 1 << 16);
    if (const JsonValue* d = v.Find("direction")) s.direction = Number(*d, Path(where, "direction"), -90.0, 90.0);
    if (const JsonValue* w = v.Find("sweep")) {
        std::string speed = Choice(*w, Path(where, "sweep"), {"none", "slow", "medium", "fast"});
        // Choice gives lower case, but SceneSource keeps the list item capitalised: `slow` becomes
        // `Slow`. No choice is empty, so speed[0] exists.
        s.sweep = std::string(1, static_cast<char>(std::toupper(speed[0]))) + speed.substr(1);
    }
    if (const JsonValue* g = v.Find("gain_db")) s.gainDb = Number(*g, Path(where, "gain_db"), -MaxGainDb, MaxGainDb);
    if (const JsonValue* t = v.Find("start")) s.start = Number(*t, Path(where, "start"), 0.0, MaxStartSeconds);
    return s;
}

SceneNoise ReadNoise(const JsonValue& v, const std::string& where) {
    NeedKind(v, JsonValue::Kind::Object, where);
    OnlyKeys(v, where, {"type", "snr_db", "seed"});
    SceneNoise n;
    if (const JsonValue* t = v.Find("type"))
        n.colour =
            Choice(*t, Path(where, "type"), {"white", "pink"}) == "pink" ? NoiseColour::Pink : NoiseColour::White;
    // A noise object must state its ratio: unlike type and seed, snr_db goes through Need and has
    // no fallback.
    n.snrDb = Number(Need(v, where, "snr_db"), Path(where, "snr_db"), -100.0, 200.0);
    if (const JsonValue* s = v.Find("seed")) {
        // Integer stops at int32_t, too small for seeds up to 2^53, so the whole-number test is
        // done here on the double before the cast.
        double seed = Number(*s, Path(where, "seed"), 0.0, MaxSeed);
        if (seed != std::floor(seed)) Bad(Path(where, "seed"), "must be a whole number");
        n.seed = static_cast<uint64_t>(seed);
    }
    return n;
}

}  // namespace

Scene ParseScene(const std::string& text, const std::string& folder) {
    JsonValue root;
    try {
        root = ParseJson(text);
    } catch (const JsonSyntaxError& e) {
        // JsonSyntaxError becomes RuntimeError here, the one type ReadScene catches to put the
        // file name in front.
        throw RuntimeError(std::string("scene: not valid JSON: ") + e.what());
    }
    NeedKind(root, JsonValue::Kind::Object, "the scene");
    OnlyKeys(root, "", {"array", "duration", "sources", "noise"});
    Scene scene;
    if (const JsonValue* a = root.Find("array")) {
        NeedKind(*a, JsonValue::Kind::Object, "array");
        OnlyKeys(*a, "array", {"mics", "spacing", "rate", "frame", "layout"});
        if (const JsonValue* v = a->Find("mics")) scene.mics = Integer(*v, "array.mics", 1, MaxMics);
        if (const JsonValue* v = a->Find("spacing")) scene.spacing = Number(*v, "array.spacing", 0.0, MaxSpacing);
        if (const JsonValue* v = a->Find("rate")) scene.rate = Integer(*v, "array.rate", 1, MaxSceneRate);
        if (const JsonValue* v = a->Find("frame")) scene.frame = Integer(*v, "array.frame", 1, MaxSceneFrame);
        if (const JsonValue* v = a->Find("layout"))
            scene.serial = Choice(*v, "array.layout", {"parallel", "serial"}) == "serial";
    }
    if (const JsonValue* d = root.Find("duration")) {
        scene.duration = Number(*d, "duration", 0.0, MaxStartSeconds);
        // Number accepts its lower bound, so 0 has to be refused separately.
        if (*scene.duration <= 0.0) Bad("duration", "must be more than 0 seconds");
    }
    const JsonValue& sources = Need(root, "", "sources");
    NeedKind(sources, JsonValue::Kind::Array, "sources");
    if (sources.items().empty()) Bad("sources", "must list at least one source");
    if (sources.items().size() > MaxSources) Bad("sources", "at most 256 sources");
    // Indexes in messages count from 0, so the second source is `sources[1]`.
    for (std::size_t i = 0; i < sources.items().size(); ++i)
        scene.sources.push_back(ReadSource(sources.items()[i], "sources[" + std::to_string(i) + "]", folder));
    // A null noise counts as no noise. Elsewhere a null optional field is still handed to its kind
    // check and is refused.
    if (const JsonValue* n = root.Find("noise"); n && !n->IsNull()) scene.noise = ReadNoise(*n, "noise");
    return scene;
}

Scene ReadScene(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RuntimeError("cannot read the scene file '" + path + "': " + std::strerror(errno));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > (16u << 20)) throw RuntimeError("scene: '" + path + "' is larger than 16 MB");
    std::string folder;
    // The folder is the path up to its last slash: `scenes/a.json` gives `scenes`, `a.json` gives
    // an empty folder. For `/a.json` the slash itself is kept, since an empty folder would mean
    // the working directory.
    if (auto slash = path.rfind('/'); slash != std::string::npos) folder = path.substr(0, slash == 0 ? 1 : slash);
    try {
        return ParseScene(text, folder);
    } catch (const RuntimeError& e) {
        // ParseScene sees only the text, so the file name is added here.
        throw RuntimeError("'" + path + "': " + e.what());
    }
}

const char* SceneSchemaHelp() {
    return "Scene file (JSON; every field but \"sources\" and each source's \"file\" is optional):\n"
           "  {\n"
           "    \"array\":   {\"mics\": 8, \"spacing\": 0.05, \"rate\": 48000, \"frame\": 1024,\n"
           "                \"layout\": \"parallel\"},\n"
           "    \"duration\": 4.0,\n"
           "    \"sources\": [\n"
           "      {\"file\": \"talker1.wav\", \"channel\": 1, \"direction\": 30, \"gain_db\": 0, \"start\": 0},\n"
           "      {\"file\": \"talker2.wav\", \"direction\": -60, \"sweep\": \"slow\", \"gain_db\": -6,\n"
           "       \"start\": 0.5}\n"
           "    ],\n"
           "    \"noise\":   {\"type\": \"white\", \"snr_db\": 20, \"seed\": 1}\n"
           "  }\n"
           "  array.mics 1..500 (default 4); array.spacing metres 0..100 (default 0.01); array.rate Hz\n"
           "  (default: the sources' rate, which every source must share); array.frame host frame 1..1048576\n"
           "  (default 1024); array.layout parallel|serial (the effect's output structure).\n"
           "  duration: seconds of output (default: until every source's delayed signal has come out).\n"
           "  sources[]: file (relative to the scene file's folder), channel (from 1; required for a\n"
           "  multichannel file), direction -90..90 degrees (where a sweep starts; default 0),\n"
           "  sweep none|slow|medium|fast (default none), gain_db (default 0), start seconds (default 0).\n"
           "  noise: type white|pink (default white), snr_db (the mixed sources against the noise, both\n"
           "  measured on microphone 0 over the whole output), seed 0..2^53 (default 0). Each microphone\n"
           "  gets its own independent noise stream; the same seed gives the same noise.\n"
           "  Unknown fields are errors, so a misspelt name is never ignored.\n";
}

}  // namespace kestrivox::tools
