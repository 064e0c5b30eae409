/*
 * Turns the user's check names into a list of checks, makes a seed for runs without one, and
 * prints a run from header to closing verdict. SelectChecks supplies the list that Validate hands
 * to RunChecks; the counters, totals and outcomes in the returned report then feed the closing
 * lines. On failure, the module, level, seed and failed names are printed again as a command that
 * repeats the run.
 */
#include "tools/validate/validation.h"

#include <unistd.h>

#include <chrono>

namespace kestrivox::validate {

std::vector<CheckDefinition> SelectChecks(const std::vector<std::string>& selection,
                                          std::vector<std::string>& unknown) {
    if (selection.empty()) return AllChecks();
    std::vector<CheckDefinition> chosen;
    for (const std::string& wanted : selection) {
        bool matched = false;
        for (const CheckDefinition& check : AllChecks()) {
            const std::string name = check.name;
            // A prefix counts only at a dot boundary: "sweep" or "sweep." picks "sweep.step", but
            // "sweep" does not pick "sweeper".
            if (name == wanted ||
                (name.rfind(wanted, 0) == 0 && (wanted.back() == '.' || name[wanted.size()] == '.'))) {
                // Overlapping selections add a check once, yet a repeat still sets `matched`, so
                // it isn't reported as unknown.
                bool already = false;
                for (const CheckDefinition& c : chosen) already = already || c.name == check.name;
                if (!already) chosen.push_back(check);
                matched = true;
            }
        }
        if (!matched) unknown.push_back(wanted);
    }
    return chosen;
}

uint64_t FreshSeed() {
    const uint64_t now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    // The pid sits in the upper half, where it can only affect product bits 32 and up; the shift
    // below keeps bits from that range.
    const uint64_t mixed = (now ^ (static_cast<uint64_t>(getpid()) << 32)) * 0x9E3779B97F4A7C15ull;
    return (mixed >> 33) % 1000000000ull;  // short enough to type back
}

RunReport Validate(const RunOptions& options, const std::vector<CheckDefinition>& checks, std::FILE* out) {
    std::fprintf(out, "kestrivox validate: module %s, level %d, seed %llu, %zu checks%s\n", options.modulePath.c_str(),
                 options.level, static_cast<unsigned long long>(options.seed), checks.size(),
                 options.fork ? "" : ", in-process (--no-fork)");
    // A process forked with the header still buffered would inherit a copy and could print it
    // twice.
    std::fflush(out);
    RunReport report = RunChecks(options, checks, out);
    const Figures& f = report.figures;
    std::fprintf(out,
                 "figures: %llu operations driven (%llu Process calls), %llu hostile inputs, %llu faults injected, "
                 "%llu instances loaded, up to %llu processing concurrently, %llu output samples checked against "
                 "the reference model\n",
                 static_cast<unsigned long long>(f.operations), static_cast<unsigned long long>(f.processCalls),
                 static_cast<unsigned long long>(f.hostileInputs), static_cast<unsigned long long>(f.faultsInjected),
                 static_cast<unsigned long long>(f.instancesLoaded),
                 static_cast<unsigned long long>(f.instancesConcurrent),
                 static_cast<unsigned long long>(f.samplesCompared));
    std::fprintf(out, "%d passed, %d failed\n", report.passed, report.failed);
    if (report.failed != 0) {
        std::string names;
        for (const CheckOutcome& outcome : report.outcomes) {
            if (outcome.passed) continue;
            if (!names.empty()) names += ",";
            names += outcome.name;
        }
        // Naming no checks selects them all, so `--check` is dropped only when the full set ran
        // and every check failed.
        const bool all = report.failed == static_cast<int>(checks.size()) && checks.size() == AllChecks().size();
        std::fprintf(out, "failed: %s\nreproduce: kestrivox validate --module %s --level %d --seed %llu%s%s%s\n",
                     names.c_str(), options.modulePath.c_str(), options.level,
                     static_cast<unsigned long long>(options.seed), all ? "" : " --check ", all ? "" : names.c_str(),
                     options.fork ? "" : " --no-fork");
    }
    std::fflush(out);
    return report;
}

}  // namespace kestrivox::validate
