#include "tools/batch_runner.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <new>

#include "tools/cli_common.h"
#include "tools/commands.h"

namespace kestrivox::tools {

namespace {

volatile sig_atomic_t interrupted = 0;

void OnSignal(int sig) { interrupted = sig; }

struct Running {
    std::size_t job;
    std::FILE* errors;  // the child's stderr, read when it ends
};

// The last "kestrivox: error: ..." line the child printed, or how it ended.
std::string Reason(std::FILE* errors, int status) {
    std::string last, line;
    std::rewind(errors);
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, errors)) {
        line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        const char* prefix = "kestrivox: error: ";
        if (line.rfind(prefix, 0) == 0) last = line.substr(std::strlen(prefix));
    }
    if (WIFSIGNALED(status)) {
        std::string what = "killed by signal " + std::to_string(WTERMSIG(status));
        return last.empty() ? what : last + " (" + what + ")";
    }
    if (!last.empty()) return last;
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

void DrawProgress(int finished, int total, int failed, std::chrono::steady_clock::time_point start) {
    constexpr int Width = 40;
    const int filled = total > 0 ? finished * Width / total : Width;
    char bar[Width + 1];
    for (int i = 0; i < Width; ++i) bar[i] = i < filled ? '=' : (i == filled ? '>' : ' ');
    bar[Width] = '\0';
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "\rkestrivox: batch [%s] %d/%d jobs", bar, finished, total);
    if (failed) std::fprintf(stderr, ", %d failed", failed);
    if (finished > 0 && finished < total)
        std::fprintf(stderr, ", about %.0f s left ", elapsed / finished * (total - finished));
    else
        std::fprintf(stderr, "               ");
    std::fflush(stderr);
}

}  // namespace

int AvailableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

int RunJobHere(const BatchJob& job) {
    const std::vector<std::string> args(job.args.begin() + 1, job.args.end());
    int code = ExitFailure;
    try {
        code = job.args[0] == "scene" ? RunScene(args) : RunProcess(args);
    } catch (const UsageError& e) {
        PrintError(e.what());
        code = ExitUsage;
    } catch (const std::bad_alloc&) {
        PrintError("out of memory");
    } catch (const std::exception& e) {
        PrintError(e.what());
    }
    if (code == ExitOk && !WriteStamp(job)) {
        PrintError("cannot write '" + StampPath(job) + "'");
        code = ExitFailure;
    }
    return code;
}

BatchOutcome RunBatch(const std::vector<BatchJob>& jobs, int workers, bool force, bool progress) {
    BatchOutcome outcome;
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!force && JobComplete(jobs[i]))
            ++outcome.skipped;
        else
            todo.push_back(i);
    }

    struct sigaction action {
    }, oldInt{}, oldTerm{}, oldHup{};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: waitpid returns when a signal arrives
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
    sigaction(SIGHUP, &action, &oldHup);

    const auto start = std::chrono::steady_clock::now();
    const int total = static_cast<int>(jobs.size());
    std::map<pid_t, Running> running;
    std::size_t next = 0;
    auto finished = [&] { return outcome.done + outcome.skipped + static_cast<int>(outcome.failed.size()); };
    if (progress) DrawProgress(finished(), total, 0, start);
    while ((next < todo.size() && !interrupted) || !running.empty()) {
        while (next < todo.size() && static_cast<int>(running.size()) < workers && !interrupted) {
            const std::size_t j = todo[next++];
            std::FILE* errors = std::tmpfile();
            std::fflush(nullptr);
            pid_t pid = ::fork();
            if (pid == 0) {
                sigaction(SIGINT, &oldInt, nullptr);
                sigaction(SIGTERM, &oldTerm, nullptr);
                sigaction(SIGHUP, &oldHup, nullptr);
                if (errors) ::dup2(::fileno(errors), STDERR_FILENO);
                std::FILE* null = std::fopen("/dev/null", "w");
                if (null) ::dup2(::fileno(null), STDOUT_FILENO);
                int code = RunJobHere(jobs[j]);
                std::fflush(nullptr);
                ::_exit(code);
            }
            if (pid < 0) {
                if (errors) std::fclose(errors);
                outcome.failed.push_back({jobs[j].line, jobs[j].outputs.front(),
                                          std::string("cannot start a worker: ") + std::strerror(errno)});
                continue;
            }
            running[pid] = {j, errors};
        }
        if (running.empty()) break;
        int status = 0;
        pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR && interrupted) {
                for (const auto& entry : running) ::kill(entry.first, interrupted);
            }
            continue;
        }
        auto it = running.find(pid);
        if (it == running.end()) continue;
        const BatchJob& job = jobs[it->second.job];
        if (WIFEXITED(status) && WEXITSTATUS(status) == ExitOk) {
            ++outcome.done;
        } else if (!interrupted) {
            outcome.failed.push_back(
                {job.line, job.outputs.front(), it->second.errors ? Reason(it->second.errors, status) : "failed"});
        }
        if (it->second.errors) std::fclose(it->second.errors);
        running.erase(it);
        if (progress) DrawProgress(finished(), total, static_cast<int>(outcome.failed.size()), start);
    }
    if (progress) std::fputc('\n', stderr);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGHUP, &oldHup, nullptr);
    outcome.signal = interrupted;
    interrupted = 0;
    return outcome;
}

}  // namespace kestrivox::tools
