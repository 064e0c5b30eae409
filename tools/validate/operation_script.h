// A seeded script of host operations that can be replayed on any instance,
// on any thread, without touching the check's context: the thread checks
// compare the digests of what two replays produced.
#ifndef KESTRIVOX_TOOLS_VALIDATE_OPERATION_SCRIPT_H
#define KESTRIVOX_TOOLS_VALIDATE_OPERATION_SCRIPT_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/validate/bare_host.h"

namespace kestrivox::validate {

struct ScriptStep {
    enum Kind { Process, MicCount, Direction, Spacing, Layout, Speed, Reset, SampleRate } kind = Process;
    int32_t number = 0;  // frames, count, layout, speed or rate
    double value = 0.0;  // direction or spacing
    uint64_t signalSeed = 0;
};

struct Script {
    HostSettings settings;
    std::vector<ScriptStep> steps;
};

// `calls` Process calls with settings changes between them, from `seed`.
Script MakeScript(uint64_t seed, int32_t calls);

// Replays a script step by step on a loaded instance, keeping a digest of
// every output value (and of the direction pin) it produced.
class ScriptPlayer {
public:
    explicit ScriptPlayer(BareHost& host) : host_(host) {}
    // Runs step `index`; false (with `error` set) on a buffer violation or a
    // Process result other than 1.
    bool Run(const Script& script, std::size_t index);
    bool RunAll(const Script& script);
    uint64_t digest() const { return digest_; }
    // Digest after each Process call.
    const std::vector<uint64_t>& trail() const { return trail_; }
    const std::string& error() const { return error_; }
    uint64_t operations() const { return operations_; }

private:
    BareHost& host_;
    uint64_t digest_ = 0xCBF29CE484222325ull;
    std::vector<uint64_t> trail_;
    std::vector<double> input_;
    std::string error_;
    uint64_t operations_ = 0;
};

}  // namespace kestrivox::validate

#endif  // KESTRIVOX_TOOLS_VALIDATE_OPERATION_SCRIPT_H
