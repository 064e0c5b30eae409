// Running the built kestrivox binary from a test, and the audio files it reads
// and writes: a scratch folder per test, inputs written with libsndfile,
// outputs read back per channel.
#ifndef KESTRIVOX_TESTS_TOOLS_TOOL_RUNNER_H
#define KESTRIVOX_TESTS_TOOLS_TOOL_RUNNER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestrivox::testing {

struct ToolResult {
    int exitCode = -1;
    std::string out;  // stdout
    std::string err;  // stderr
    // The program's largest resident set. The kernel counts the spawning
    // process's peak in it too, so a test measuring it keeps its own memory small.
    long peakKilobytes = 0;
};

// Runs `kestrivox args...` in `folder` with the environment changes in `env`
// (an empty value unsets the variable). KESTRIVOX_MODULE is unset unless given.
ToolResult RunTool(const std::vector<std::string>& args, const std::string& folder,
                   const std::map<std::string, std::string>& env = {});
// The same for another copy of the program.
ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                      const std::map<std::string, std::string>& env = {});
// Copies a file, keeping its permission bits; false on failure.
bool CopyFile(const std::string& from, const std::string& to);

// Starts `kestrivox args...` in `folder` without waiting; returns its process id
// (stdout and stderr go to /dev/null).
int SpawnTool(const std::vector<std::string>& args, const std::string& folder);

// A fresh empty folder, removed with its contents when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Names in the folder, sorted (temporary files included).
    std::vector<std::string> List() const;

private:
    std::string path_;
};

struct Audio {
    int32_t rate = 0;
    std::vector<std::vector<double>> channels;  // channels[c][n]
    int64_t frames() const { return channels.empty() ? 0 : static_cast<int64_t>(channels[0].size()); }
};

// Writes `audio` as a 32-bit float WAV (or the subtype given by libsndfile's format code).
void WriteAudio(const std::string& path, const Audio& audio, int format = 0);
// Reads every channel; an empty Audio when the file cannot be opened.
Audio ReadAudio(const std::string& path);
bool FileExists(const std::string& path);
std::string ReadText(const std::string& path);

}  // namespace kestrivox::testing

#endif  // KESTRIVOX_TESTS_TOOLS_TOOL_RUNNER_H
