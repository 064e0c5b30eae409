/*
 * Turns a list of checks into a report, one check at a time: RunChecks picks RunForked or
 * RunCheckInProcess, times it, prints the outcome and keeps it. Both ways give the check a
 * CheckContext that writes into a CheckStatus block, which OutcomeFrom and AddFigures read once
 * the check has ended. In the forked way the block lies in memory shared with the child, so what a
 * crashed check wrote before it died still reaches the parent. A check passes only when finished
 * is 1 and failures is 0.
 */
#include "tools/validate/check_runner.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>

namespace kestrivox::validate {

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Everything adds up but the concurrency peak: checks with 4 and 8 instances at once give 8, not
// 12. A field added to Figures needs its line here, or the run's totals miss it.
void AddFigures(Figures& total, const Figures& part) {
    total.operations += part.operations;
    total.processCalls += part.processCalls;
    total.hostileInputs += part.hostileInputs;
    total.faultsInjected += part.faultsInjected;
    total.instancesLoaded += part.instancesLoaded;
    total.instancesConcurrent = std::max(total.instancesConcurrent, part.instancesConcurrent);
    total.samplesCompared += part.samplesCompared;
}

void ClearStatus(CheckStatus& status) { status = CheckStatus{}; }

CheckOutcome OutcomeFrom(const CheckDefinition& check, const CheckStatus& status) {
    CheckOutcome outcome;
    outcome.name = check.name;
    outcome.passed = status.finished == 1 && status.failures == 0;
    // The length is bounded because a child killed in the middle of a write may leave no
    // terminating zero.
    outcome.detail.assign(status.detail, strnlen(status.detail, sizeof status.detail));
    if (status.failures > 6) {
        outcome.detail += "\n(" + std::to_string(status.failures - 6) + " more failures not shown)";
    }
    return outcome;
}

// Says how a forked check ended when it did not finish normally.
std::string AbnormalEnd(int waitStatus, int timeoutSeconds, const CheckStatus& status) {
    std::string what;
    if (WIFSIGNALED(waitStatus)) {
        const int signal = WTERMSIG(waitStatus);
        // The only alarm set here is the time limit in RunForked, so death by SIGALRM is reported
        // as a timeout.
        if (signal == SIGALRM) {
            what = "timed out after " + std::to_string(timeoutSeconds) + " s";
        } else {
            const char* name = strsignal(signal);
            what = "crashed: signal " + std::to_string(signal) + " (" + (name != nullptr ? name : "?") + ")";
        }
    } else if (WIFEXITED(waitStatus)) {
        // A sanitizer's report ends the process this way.
        what = "crashed: the check's process exited with status " + std::to_string(WEXITSTATUS(waitStatus)) +
               " before finishing";
    } else {
        what = "the check's process ended abnormally";
    }
    const std::size_t stepLength = strnlen(status.step, sizeof status.step);
    if (stepLength != 0) what += " during: " + std::string(status.step, stepLength);
    return what;
}

CheckOutcome RunForked(const RunOptions& options, const CheckDefinition& check, Figures& figures) {
    // MAP_SHARED keeps the pages common to both processes after fork; with a private mapping the
    // child's writes would stay in the child.
    void* shared = mmap(nullptr, sizeof(CheckStatus), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {  // no shared memory: run it here
        return RunCheckInProcess(options, check, figures);
    }
    auto* status = static_cast<CheckStatus*>(shared);
    ClearStatus(*status);
    // Text still buffered would be copied into the child by fork and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        munmap(shared, sizeof(CheckStatus));
        return RunCheckInProcess(options, check, figures);
    }
    if (child == 0) {
        // Set in the child, since fork does not pass on a pending alarm. A timeout of 0 sets none,
        // which leaves the check without a limit.
        alarm(static_cast<unsigned>(options.timeoutSeconds));
        {
            CheckContext context(options.modulePath, options.seed, options.level, status);
            check.run(context);
            // An empty step keeps a crash in the context's destruction from being blamed on the
            // check's last operation.
            context.Step("%s", "");
        }
        // Set last: a module that calls exit itself leaves this 0, and the parent reports a
        // failure even for exit status 0.
        status->finished = 1;
        _exit(0);
    }
    int waitStatus = 0;
    while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    CheckOutcome outcome = OutcomeFrom(check, *status);
    if (status->finished != 1) {
        const std::string end = AbnormalEnd(waitStatus, options.timeoutSeconds, *status);
        outcome.passed = false;
        outcome.detail = outcome.detail.empty() ? end : end + "\n" + outcome.detail;
    }
    AddFigures(figures, status->figures);
    munmap(shared, sizeof(CheckStatus));
    return outcome;
}

void Print(std::FILE* out, const CheckOutcome& outcome) {
    if (out == nullptr) return;
    std::fprintf(out, "%s  %-34s %6.1f s", outcome.passed ? "PASS" : "FAIL", outcome.name.c_str(), outcome.seconds);
    if (outcome.passed) {
        if (!outcome.detail.empty()) std::fprintf(out, "  %s", outcome.detail.c_str());
        std::fprintf(out, "\n");
    } else {
        std::fprintf(out, "\n");
        std::size_t start = 0;
        while (start <= outcome.detail.size()) {
            std::size_t end = outcome.detail.find('\n', start);
            if (end == std::string::npos) end = outcome.detail.size();
            if (end > start) std::fprintf(out, "      %s\n", outcome.detail.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    std::fflush(out);
}

}  // namespace

// No child here, so timeoutSeconds has no effect and a crash in the module ends the validator too.
CheckOutcome RunCheckInProcess(const RunOptions& options, const CheckDefinition& check, Figures& figures) {
    auto status = std::make_unique<CheckStatus>();
    ClearStatus(*status);
    {
        CheckContext context(options.modulePath, options.seed, options.level, status.get());
        check.run(context);
    }
    status->finished = 1;
    CheckOutcome outcome = OutcomeFrom(check, *status);
    AddFigures(figures, status->figures);
    return outcome;
}

RunReport RunChecks(const RunOptions& options, const std::vector<CheckDefinition>& checks, std::FILE* out) {
    RunReport report;
    for (const CheckDefinition& check : checks) {
        const auto start = std::chrono::steady_clock::now();
        CheckOutcome outcome = options.fork ? RunForked(options, check, report.figures)
                                            : RunCheckInProcess(options, check, report.figures);
        outcome.seconds = SecondsSince(start);
        (outcome.passed ? report.passed : report.failed) += 1;
        Print(out, outcome);
        report.outcomes.push_back(std::move(outcome));
    }
    return report;
}

}  // namespace kestrivox::validate
