/*
 * Starts programs from a test and handles the files they read and write. A run builds its own
 * environment and argument arrays, spawns the child inside the given folder with its output sent
 * to two temporary files, waits for it, then reads those files into the result. A second way of
 * starting the tool returns at once with a process id and discards the output. Scratch folders
 * live as long as their object, and audio is converted between one vector per channel and the
 * interleaved frames libsndfile uses.
 */
#include "tests/tools/tool_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace kestrivox::testing {

namespace {

// A file that cannot be opened gives an empty string, just like an empty file.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Empties a folder before removing it, since rmdir takes only empty ones. Errors are ignored, so
// what cannot be deleted stays behind.
void RemoveTree(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir != nullptr) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string child = path + "/" + name;
            struct stat st {};
            // lstat does not follow links: a symbolic link to a folder is unlinked itself, and the
            // folder it points to keeps its contents.
            if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(child);
            else
                ::unlink(child.c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& args, const std::string& folder,
                   const std::map<std::string, std::string>& env) {
    return RunProgram(KESTRIVOX_TOOL_PATH, args, folder, env);
}

bool CopyFile(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) return false;
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    // Closing flushes the last buffered bytes, so a write that fails there still shows in the
    // check below.
    out.close();
    return out.good() && ::chmod(to.c_str(), st.st_mode & 07777) == 0;
}

ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                      const std::map<std::string, std::string>& env) {
    // The child's environment: ours, without KESTRIVOX_MODULE, with `env` applied.
    std::map<std::string, std::string> vars;
    // Split at the first '=', so a value may itself contain that sign.
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::size_t eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // Removed before the caller's changes are applied, so a test can still set it.
    vars.erase("KESTRIVOX_MODULE");
    for (const auto& [k, v] : env) {
        if (v.empty())
            vars.erase(k);
        else
            vars[k] = v;
    }
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
    // These pointers lead into the strings above, so that vector must be complete before they are
    // taken and must not change until the spawn. The null pointer marks the end of the array; the
    // arguments below follow the same rule.
    std::vector<char*> envp;
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argvStrings = {program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    // Placed beside the folder, not in it, so that List() does not show them. The name holds only
    // the test's process id, so two runs at the same time in one process with the same parent
    // folder would share these files.
    std::string outPath = folder + "/../." + std::to_string(::getpid()) + ".stdout";
    std::string errPath = folder + "/../." + std::to_string(::getpid()) + ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added. The opens come before the change of folder, so
    // a relative output path is still resolved from the test's own working directory.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Run inside `folder`, so default output names land there.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ToolResult result;
    // posix_spawn returns the error number itself. The exit code keeps its initial -1, which no
    // finished program yields here.
    if (spawned != 0) {
        result.err = std::string("spawn failed: ") + std::strerror(spawned);
        return result;
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    result.peakKilobytes = usage.ru_maxrss;
    // A program ended by a signal reports 128 plus the signal number, as shells do: SIGKILL, which
    // is 9, gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Read only after the wait, when the program has written all its output.
    result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return result;
}

// The child gets the test's environment unchanged, KESTRIVOX_MODULE included. The caller has to
// wait for the returned process; -1 means that it did not start.
int SpawnTool(const std::vector<std::string>& args, const std::string& folder) {
    std::vector<std::string> argvStrings = {KESTRIVOX_TOOL_PATH};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? static_cast<int>(pid) : -1;
}

// The result of mkdir is not checked because the base folder often exists already. If it could not
// be made, mkdtemp fails and the constructor throws.
ScratchFolder::ScratchFolder() {
    std::string base = KESTRIVOX_TEST_SCRATCH;
    ::mkdir(base.c_str(), 0755);
    // mkdtemp replaces the six X characters in place, so the string holds the real name
    // afterwards.
    std::string pattern = base + "/run-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed in " + base);
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

// Sorted because readdir promises no order, which lets a test compare the listings before and
// after a run.
std::vector<std::string> ScratchFolder::List() const {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path_.c_str());
    if (dir == nullptr) return names;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The first channel sets the number of frames, so the others must be at least as long. Two
// channels a and b are written as a0 b0 a1 b1.
void WriteAudio(const std::string& path, const Audio& audio, int format) {
    SF_INFO info{};
    info.samplerate = audio.rate;
    info.channels = static_cast<int>(audio.channels.size());
    info.format = format != 0 ? format : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    std::vector<double> interleaved;
    for (int64_t n = 0; n < audio.frames(); ++n)
        for (const auto& ch : audio.channels) interleaved.push_back(ch[static_cast<std::size_t>(n)]);
    sf_writef_double(f, interleaved.data(), audio.frames());
    sf_close(f);
}

Audio ReadAudio(const std::string& path) {
    Audio audio;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return audio;
    audio.rate = info.samplerate;
    audio.channels.assign(static_cast<std::size_t>(info.channels), {});
    std::vector<double> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    sf_count_t got = sf_readf_double(f, interleaved.data(), info.frames);
    sf_close(f);
    // The buffer is sized from the header, but the channels keep only the frames really read, so a
    // file cut short gives shorter channels and no padding.
    for (auto& ch : audio.channels) ch.resize(static_cast<std::size_t>(got));
    for (sf_count_t n = 0; n < got; ++n)
        for (int c = 0; c < info.channels; ++c)
            audio.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(n)] =
                interleaved[static_cast<std::size_t>(n * info.channels + c)];
    return audio;
}

// access follows links, so a link whose target is gone counts as absent.
bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string ReadText(const std::string& path) { return Slurp(path); }

}  // namespace kestrivox::testing
