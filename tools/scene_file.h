// A scene: several far-field sources heard by one microphone array, over
// sensor noise. Read from a JSON file; every field is checked and a bad one
// is named with its path ("sources[1].gain_db: ...").
#ifndef KESTRIVOX_TOOLS_SCENE_FILE_H
#define KESTRIVOX_TOOLS_SCENE_FILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/sensor_noise.h"

namespace kestrivox::tools {

struct SceneSource {
    std::string file;                // resolved against the scene file's folder
    std::optional<int32_t> channel;  // from 1; required for a multichannel file
    double direction = 0.0;          // degrees; where a sweep starts
    std::string sweep = "None";      // the effect's list item: None, Slow, Medium, Fast
    double gainDb = 0.0;
    double start = 0.0;  // seconds after the scene's start, >= 0
};

struct SceneNoise {
    NoiseColour colour = NoiseColour::White;
    double snrDb = 0.0;  // sources against noise, measured on microphone 0
    uint64_t seed = 0;
};

struct Scene {
    int32_t mics = 4;
    double spacing = 0.01;
    std::optional<int32_t> rate;  // every source must have it; default: the first source's
    int32_t frame = 1024;
    bool serial = false;
    std::optional<double> duration;  // seconds of output; default: until every source has come out
    std::vector<SceneSource> sources;
    std::optional<SceneNoise> noise;
};

// Parses the text of a scene file; `folder` is where relative source paths
// start. Throws RuntimeError naming the field and what it must be.
Scene ParseScene(const std::string& text, const std::string& folder);
// Reads and parses a scene file.
Scene ReadScene(const std::string& path);

// The text that documents the file, for --help.
const char* SceneSchemaHelp();

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_SCENE_FILE_H
