// kestrivox: the command-line host of the Kestrivox microphone-array effect.
// `kestrivox COMMAND [options]`; the commands are in the table below.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tools/cli_common.h"
#include "tools/commands.h"

namespace {

using namespace kestrivox::tools;

// PrintUsage and main both walk this table, so a new row is enough to make a command listed and
// runnable. Names are compared whole and with case; main takes 'help' before it searches the
// table, so a row of that name would not be reached.
const Command kCommands[] = {
    {"process", "run an audio file through the simulated array (no input: the demo signal)", RunProcess},
    {"demo", "the built-in test signal through an 8-microphone array at 30 degrees, with a plot", RunDemo},
    {"scene", "several sources and sensor noise through one array, with the ground truth", RunScene},
    {"batch", "many process or scene jobs on several cores; a rerun resumes", RunBatch},
    {"info", "what the module declares: name, properties, pins and latency", RunInfo},
    {"validate", "reliability checks of the module: hostile hosts, threads, allocations, faults", RunValidate},
};

void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "Usage: kestrivox COMMAND [options]\n"
                 "Simulates a uniform linear microphone array: every output channel is the input as one\n"
                 "microphone hears a far-field source, through the Kestrivox effect module.\n\n"
                 "Commands:\n");
    // The names are padded to nine columns; the longest, 'validate' with eight letters, still
    // leaves its summary aligned with the others.
    for (const Command& c : kCommands) std::fprintf(to, "  %-9s %s\n", c.name, c.summary);
    std::fprintf(to,
                 "\nRun 'kestrivox COMMAND --help' for the options of a command.\n"
                 "Exit status: 0 success, 1 processing or runtime error, 2 usage error,\n"
                 "128 + N when signal N ended the run (no partial output is left).\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        // A missing command is an error, so the text goes to stderr and stdout stays empty; when
        // asked for with --help it goes to stdout and can be piped.
        PrintUsage(stderr);
        return ExitUsage;
    }
    const std::string& name = args[0];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(stdout);
        return ExitOk;
    }
    if (name == "--version") {
        std::printf("kestrivox 0.1.0\n");
        return ExitOk;
    }
    for (const Command& c : kCommands) {
        if (name != c.name) continue;
        try {
            // The command gets only what follows its name: 'kestrivox scene --quiet' hands
            // RunScene the single argument '--quiet'. Its return value becomes the exit status.
            return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
        } catch (const UsageError& e) {
            PrintError(e.what());
            std::fprintf(stderr, "Run 'kestrivox %s --help' for usage.\n", c.name);
            return ExitUsage;
        } catch (const RuntimeError& e) {
            PrintError(e.what());
            return ExitFailure;
        } catch (const std::bad_alloc&) {
            PrintError("out of memory");
            return ExitFailure;
        } catch (const std::exception& e) {
            // std::exception is the base of std::bad_alloc, so this handler must stay last, or it
            // would take the out-of-memory case first.
            PrintError(e.what());
            return ExitFailure;
        }
    }
    PrintError("unknown command '" + name + "'");
    std::fprintf(stderr, "Run 'kestrivox --help' for the list of commands.\n");
    return ExitUsage;
}
