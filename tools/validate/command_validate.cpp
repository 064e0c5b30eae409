// kestrivox validate: the reliability checks of an effect module.
#include <cstdio>
#include <string>
#include <vector>

#include "host/module_library.h"
#include "tools/cli_common.h"
#include "tools/commands.h"
#include "tools/module_locator.h"
#include "tools/validate/validation.h"

namespace kestrivox::tools {

namespace {

// The defaults quoted in this text, level 3 and 600 seconds, and the option names are repeated by
// hand from RunValidate, so a change there needs one here.
void PrintHelp() {
    std::printf(
        "Usage: kestrivox validate [options]\n\n"
        "Checks that the effect module survives whatever a host may hand it: loads and unloads,\n"
        "every operation with ordinary and hostile arguments, seeded random operation sequences\n"
        "checked against an independent model (direct convolution with filters computed in long\n"
        "double), no allocation or lock in Process, buffers never written outside the pins, exact\n"
        "silence, no subnormals, recovery from NaN and infinity, other threads, concurrent\n"
        "instances, and allocation failures injected into LoadEffect and microphone-count changes.\n"
        "Prints one line per check, then 'N passed, N failed'. Exit status 1 when a check fails.\n\n"
        "  --module PATH   the effect module (default: as for 'kestrivox process')\n"
        "  --seed S        seed of every random choice (default: a new one, printed)\n"
        "  --level L       1 (quick) to 5 (thorough, what CI runs); default 3\n"
        "  --no-fork       run each check in this process; a crash then ends the run\n"
        "  --check NAMES   only these checks or groups, comma-separated (e.g. threads,signal.silence)\n"
        "  --timeout S     seconds a forked check may take (default 600)\n"
        "  --list          list the checks and exit\n"
        "  -h, --help      this help\n");
}

// Empty parts are dropped and spaces are kept. For "a,,b" the search ends at 1, 2 and the text's
// length 4, giving "a", nothing and "b"; empty text gives an empty list.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Start may equal the size after a trailing comma. That pass finds an empty part, adds nothing
    // and moves start past the end, which stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

// Turns the arguments into RunOptions and a list of checks, then hands both to Validate. Mistakes
// in the arguments are thrown as UsageError and a module that does not open as RuntimeError, both
// before any check runs.
int RunValidate(const std::vector<std::string>& args) {
    const ParsedArgs parsed("validate", args,
                            {{"--module", nullptr, "PATH"},
                             {"--seed", nullptr, "S"},
                             {"--level", nullptr, "L"},
                             {"--no-fork", nullptr, nullptr},
                             {"--check", nullptr, "NAMES"},
                             {"--timeout", nullptr, "S"},
                             {"--list", nullptr, nullptr},
                             {"--help", "-h", nullptr}});
    // Tested before the positional arguments, so help is printed even when a stray argument is
    // present.
    if (parsed.Has("--help")) {
        PrintHelp();
        return ExitOk;
    }
    if (!parsed.positionals().empty()) throw UsageError("unexpected argument '" + parsed.positionals()[0] + "'");
    // Answered before a module is looked for, so the list can be printed without one.
    if (parsed.Has("--list")) {
        for (const validate::CheckDefinition& check : validate::AllChecks()) {
            std::printf("%-34s %s\n", check.name, check.title);
        }
        return ExitOk;
    }
    validate::RunOptions options;
    // A level outside MinLevel to MaxLevel is not for Validate to handle: the bounds are passed to
    // the parser, and 3 is used when the option is absent.
    options.level = parsed.Int("--level", validate::MinLevel, validate::MaxLevel).value_or(3);
    if (auto seed = parsed.Value("--seed")) {
        // Parsed as a signed 64-bit number, so the largest seed that can be given is 2^63 - 1.
        // Text that is no integer and negative values end in the same message.
        const std::optional<int64_t> value = ParseInteger(*seed);
        if (!value || *value < 0) throw UsageError("--seed takes a non-negative integer, not '" + *seed + "'");
        options.seed = static_cast<uint64_t>(*value);
    } else {
        options.seed = validate::FreshSeed();
    }
    options.fork = !parsed.Has("--no-fork");
    // Accepts from one second up to 86400, a full day.
    options.timeoutSeconds = parsed.Int("--timeout", 1, 86400).value_or(600);
    std::vector<std::string> unknown;
    // Without --check the list passed in is empty. Names that match nothing come back in unknown,
    // and only the first of them is reported.
    const std::vector<validate::CheckDefinition> checks =
        validate::SelectChecks(SplitCommas(parsed.Value("--check").value_or("")), unknown);
    if (!unknown.empty()) throw UsageError("no check named '" + unknown[0] + "' (see --list)");
    // Comes after all option checks, so a mistyped option is reported ahead of a module that
    // cannot be found.
    options.modulePath = LocateModule(parsed.Value("--module")).path;
    {
        // A module that does not open fails every check the same way: say it once.
        std::string error;
        // Opened only to see whether it works; the handle is not kept, and Validate receives the
        // path.
        if (host::ModuleLibrary::Open(options.modulePath, error) == nullptr) throw RuntimeError(error);
    }
    const validate::RunReport report = validate::Validate(options, checks, stdout);
    // One failed check is enough to make the exit status ExitFailure.
    return report.failed == 0 ? ExitOk : ExitFailure;
}

}  // namespace kestrivox::tools
